// ProtocolCompiler: field records and the status message.

#include "network/ProtocolCompiler.h"

#include "app/Statistics.h"
#include "data/DataStore.h"
#include "network/MulticastSender.h"
#include "network/ProtocolHandler.h"

#include <QtEndian>

#include <cmath>

namespace {

// The number of records BuildStatusMessage writes: one text record and ten value records. It must
// match the Add calls there.
constexpr quint8 kStatusRecords = 11;
constexpr unsigned char kOneDecimal = 1;

// These overloads are picked by static type, so each call site casts to the exact width the record
// needs; the bytes go out little-endian.
QByteArray &operator<<(QByteArray &out, quint8 value)
{
    return out.append(char(value));
}
QByteArray &operator<<(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return out.append(bytes, 2);
}
QByteArray &operator<<(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return out.append(bytes, 4);
}

// A reading as the status message carries it: the fraction dropped, negative (or no)
// readings as 0, and only the low 16 bits.
quint16 low16(double value)
{
    // Written as !(value > 0) so that NaN also yields 0. For example, 23.7 floors to 23, and
    // 70000.4 floors to 70000, which mod 65536 gives 4464.
    if (!(value > 0))
        return 0;
    return quint16(std::fmod(std::floor(value), 65536.0));
}

} // namespace

unsigned char ProtocolCompiler::MakeFormatByte(unsigned char decimals, bool isSigned,
                                               unsigned char size)
{
    // Bits 0–2 hold decimals, bit 3 the signed flag, and bits 4–7 the size in bytes. For example,
    // one decimal, signed, size 2 gives 1 | 8 | 0x20 = 0x29.
    return decimals | (isSigned << 3) | (size << 4);
}

void ProtocolCompiler::AddField_uint8(QByteArray &out, eFieldId id, unsigned char decimals,
                                      unsigned char value)
{
    // A value record is a 2-byte identifier, a format byte, then size bytes of value, so this one
    // takes 4 bytes.
    out << quint16(id) << MakeFormatByte(decimals, false, 1) << quint8(value);
}

void ProtocolCompiler::AddField_uint16(QByteArray &out, eFieldId id, unsigned char decimals,
                                       unsigned short value)
{
    out << quint16(id) << MakeFormatByte(decimals, false, 2) << quint16(value);
}

void ProtocolCompiler::AddField_uint32(QByteArray &out, eFieldId id, unsigned char decimals,
                                       unsigned int value)
{
    out << quint16(id) << MakeFormatByte(decimals, false, 4) << quint32(value);
}

void ProtocolCompiler::AddField_int8(QByteArray &out, eFieldId id, unsigned char decimals,
                                     signed char value)
{
    // The signed value goes out as its unsigned bit pattern: -1 is written as 0xFF, and the signed
    // bit in the format tells the reader how to take it.
    out << quint16(id) << MakeFormatByte(decimals, true, 1) << quint8(value);
}

void ProtocolCompiler::AddField_int16(QByteArray &out, eFieldId id, unsigned char decimals,
                                      short value)
{
    out << quint16(id) << MakeFormatByte(decimals, true, 2) << quint16(value);
}

void ProtocolCompiler::AddField_int32(QByteArray &out, eFieldId id, unsigned char decimals,
                                      int value)
{
    out << quint16(id) << MakeFormatByte(decimals, true, 4) << quint32(value);
}

void ProtocolCompiler::AddTextField(QByteArray &out, char const *text, unsigned char length)
{
    // A text record is one length byte, a 0xFF marker, then length bytes of text with no
    // terminator. text must hold at least length bytes.
    out << quint8(length) << quint8(0xFF);
    out.append(text, length);
}

bool ProtocolCompiler::BuildStatusMessage(QByteArray &out)
{
    QByteArray payload;
    // Cut to 255 bytes so that the size fits the text record's one-byte length.
    const QByteArray version = QStringLiteral("Version: %1")
                                   .arg(m_store ? m_store->GetSoftwareVersion() : QString())
                                   .toUtf8()
                                   .left(255);
    AddTextField(payload, version.constData(), uchar(version.size()));

    AddField_uint32(payload, FIELD_STATUS_MESSAGES_RECEIVED, 0, ProtocolHandler::g_KVPMessages_Rxd);
    // Read and reset: each counter covers only the time since the previous status message. The
    // same is done for the sent count below.
    ProtocolHandler::g_KVPMessages_Rxd = 0;
    AddField_uint32(payload, FIELD_STATUS_MESSAGES_SENT, 0, MulticastSender::g_KVPMessages_Sent);
    MulticastSender::g_KVPMessages_Sent = 0;

    const double temperature = m_statistics ? m_statistics->getInternalTemperature() : 0;
    const double humidity = m_statistics ? m_statistics->getHumidity() : 0;
    const double voltage = m_statistics ? m_statistics->getVoltage() : 0;
    // Sent in tenths, so 21.5 °C becomes 215; the one-decimal format byte tells the receiver to
    // divide by ten.
    AddField_uint16(payload, FIELD_STATUS_TEMPERATURE, kOneDecimal, low16(temperature * 10));
    // Whole percent, although the format byte says one decimal: what the hub reads.
    AddField_uint32(payload, FIELD_STATUS_HUMIDITY, kOneDecimal, low16(humidity));
    AddField_uint16(payload, FIELD_STATUS_VOLTAGE, kOneDecimal, low16(voltage * 10));
    AddField_uint32(payload, FIELD_STATUS_RESERVED, 0, 0);
    // Uptime in ms becomes whole seconds. A negative value is clamped to 0 before the unsigned
    // cast.
    const qint64 uptimeSeconds = m_store ? m_store->GetUptime() / 1000 : 0;
    AddField_uint32(payload, FIELD_STATUS_RUN_TIME, 0, quint32(qMax<qint64>(0, uptimeSeconds)));
    AddField_uint16(payload, FIELD_STATUS_5121, 0, 1);
    AddField_uint16(payload, FIELD_STATUS_OS_VERSION, 0, m_store ? m_store->GetOSVersion() : 0);
    AddField_uint16(payload, FIELD_STATUS_5133, 0, 3);

    uchar header[KVProtocol::cHeaderSize];
    // The header comes after the payload because it needs the payload's size. That size fits 16
    // bits: at most 257 text bytes plus ten fixed records.
    BuildHeader(KVProtocol::cClassNative, header, kStatusRecords, quint16(payload.size()),
                SENDER_ID_DISPLAY, KVProtocol::cTypeStatus, 0);
    out.append(reinterpret_cast<const char *>(header), KVProtocol::cHeaderSize);
    out.append(payload);
    // This is always true, since the text and value records always add bytes. out is appended to,
    // not cleared.
    return !payload.isEmpty();
}
