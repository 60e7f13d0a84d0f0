// ProtocolHandler: native datagrams (service texts and field records) and the status
// message timers.

#include "network/ProtocolHandler.h"

#include "data/DataStore.h"
#include "network/MulticastSender.h"
#include "network/ServiceText.h"

#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace {

// An announced payload length of 0xFFFF makes HandleKVMessage drop the datagram before any
// counting or decoding.
constexpr quint16 kPayloadLengthInvalid = 0xFFFF;
constexpr int kStatusIntervalMs = 1000;

// Service subtypes.
constexpr quint8 kServiceSerial = 4;
constexpr quint8 kServiceUpdate = 17;
constexpr quint8 kServiceSplash = 19;
constexpr quint8 kServiceToggleSplash = 20;
constexpr quint8 kServiceLighting = 21;

// Field identifiers above this are two-byte records without format or value.
constexpr quint16 kLastValueField = 0xFEFF;
constexpr int kFieldHeaderSize = 3; // identifier, format

bool isAddressedToDisplays(quint8 id)
{
    // Displays accept messages addressed to their own type or to every type.
    return id == SENDER_ID_DISPLAY || id == SENDER_ID_ALL;
}

// The value of a field record: size bytes, little-endian. One byte is always unsigned;
// two and four are sign-extended when the format says signed; eight are signed.
qint64 fieldValue(const uchar *value, int size, bool isSigned)
{
    switch (size) {
    case 1:
        // One-byte values ignore the signed bit: 0xFF reads as 255, never as -1.
        return value[0];
    case 2:
        // For example, the bytes FE FF read as 65534 when unsigned and as -2 when signed.
        return isSigned ? qint64(qFromLittleEndian<qint16>(value))
                        : qint64(qFromLittleEndian<quint16>(value));
    case 4:
        return isSigned ? qint64(qFromLittleEndian<qint32>(value))
                        : qint64(qFromLittleEndian<quint32>(value));
    case 8:
        return qFromLittleEndian<qint64>(value);
    default:
        // Sizes 0, 3, 5–7 and 9–15 give 0, but ProcessFieldData still steps over their size bytes.
        return 0;
    }
}

} // namespace

void ProtocolHandler::HandleKVMessage(const KV_Protocol_Header &header, QByteArrayView payload)
{
    if (header.payloadLength == kPayloadLengthInvalid)
        return;

    const bool forDisplays = isAddressedToDisplays(header.recipientId);
    // The instance matches when it is the broadcast instance or this display's own instance from
    // the store.
    const bool forThisInstance = header.recipientInstance == KVProtocol::cRecipientAll
        || header.recipientInstance == m_store->GetInstance();
    QList<Element> fields;

    if (forDisplays && forThisInstance) {
        // Counted as soon as the message is addressed here, whatever its type or subtype.
        ++g_KVPMessages_Rxd;
        if (header.messageType == KVProtocol::cTypeService) {
            // Copied into an owned QByteArray, since each service handler takes one by value.
            const QByteArray text = payload.toByteArray();
            switch (header.subtype) {
            case kServiceSerial:
                emit RemoteDisplaySerial(eSenderId(header.senderId), header.senderInstance,
                                         QString::fromUtf8(text));
                break;
            case kServiceUpdate:
                HandleUpdate(text);
                break;
            case kServiceSplash:
                HandleSplash(text);
                break;
            case kServiceToggleSplash:
                HandleToggleSplash(text);
                break;
            case kServiceLighting:
                HandleLighting(text);
                break;
            default:
                break;
            }
        } else if (header.messageType == KVProtocol::cTypeData) {
            // The const_cast serves only the signature; ProcessFieldData reads the payload and
            // never writes to it.
            ProcessFieldData(header.recordCount, int(payload.size()),
                             reinterpret_cast<unsigned char *>(const_cast<char *>(payload.data())),
                             fields);
            HandleFields(fields);
        }
    } else if (header.recipientId == SENDER_ID_REMOTE_DATA
               && header.messageType == KVProtocol::cTypeData) {
        // Data addressed to the remote-data type is decoded whatever the recipient instance, and
        // it is not counted in g_KVPMessages_Rxd.
        ProcessFieldData(header.recordCount, int(payload.size()),
                         reinterpret_cast<unsigned char *>(const_cast<char *>(payload.data())),
                         fields);
        HandleFields(fields);
    }
}

bool ProtocolHandler::ProcessFieldData(int count, int length, unsigned char *payload,
                                       QList<Element> &out)
{
    // Decided before decoding and returned even when decoding stops early. So true means only that
    // bytes and a count were offered, not that any record was decoded.
    const bool usable = length > 0 && count > 0;
    // length is what arrived: a record cut short ends the decoding, earlier ones stay.
    int offset = 0;
    // Stops after count records or at the end of the arrived bytes, whichever comes first.
    for (int left = count; left > 0 && offset < length; --left) {
        if (length - offset < 2)
            break;
        const quint16 identifier = qFromLittleEndian<quint16>(payload + offset);
        // Identifiers above 0xFEFF take two bytes and use up one of the count, but produce no
        // element.
        if (identifier > kLastValueField) {
            offset += 2;
            continue;
        }
        if (length - offset < kFieldHeaderSize)
            break;
        const quint8 format = payload[offset + 2];
        const int size = format >> 4;
        // For example, format 0x41 means size 4, unsigned, one decimal, so the record needs 7
        // bytes. With only 6 left, decoding stops here.
        if (length - offset - kFieldHeaderSize < size)
            break;
        const bool isSigned = format & 0x08;
        out.append({ identifier, format,
                     fieldValue(payload + offset + kFieldHeaderSize, size, isSigned) });
        offset += kFieldHeaderSize + size;
    }
    return usable;
}

void ProtocolHandler::HandleFields(QList<Element> fields)
{
    // Unknown identifiers are ignored. Repeated identifiers are each applied in turn, in record
    // order.
    for (const Element &field : std::as_const(fields)) {
        switch (field.identifier) {
        case FIELD_NETWORK_TIMESTAMP:
            m_store->UpdateTimestamp(field.value);
            break;
        case FIELD_WALL_CLOCK:
            m_store->UpdateTimestampEpoch(field.value);
            break;
        case FIELD_CONTACT_CLOSURE_1:
            // Any nonzero value counts as closed.
            emit contact_closure1(field.value != 0);
            break;
        case FIELD_CONTACT_CLOSURE_2:
            emit contact_closure2(field.value != 0);
            break;
        default:
            break;
        }
    }
}

void ProtocolHandler::HandleToggleSplash(QByteArray payload)
{
    const QList<QByteArray> parts = ServiceText::parts(payload);
    if (parts.size() != 2)
        return;
    // An exact, case-sensitive match against these words. Anything else, such as "TRUE" or "yes",
    // turns the screensaver off.
    static const QList<QByteArray> kOn { "true", "on", "enable", "enabled", "1" };
    emit PH_ToggleScreensaver(kOn.contains(parts.at(1)));
}

void ProtocolHandler::HandleLighting(QByteArray payload)
{
    const QList<QByteArray> parts = ServiceText::parts(payload);
    // Needs at least two parts with "LI" first; any parts after the second are ignored.
    if (parts.size() < 2 || parts.at(0) != "LI")
        return;
    const QByteArray &number = parts.at(1);
    // Only a non-empty run of the digits 0–9 passes. ok is false when the number does not fit a
    // uint.
    const bool digitsOnly = !number.isEmpty()
        && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    bool ok = false;
    const uint level = number.toUInt(&ok, 10);
    if (digitsOnly && ok && m_store->UseNetworkLighting())
        m_store->SetLightingLevel(uchar(level & 0xFF), QStringLiteral("Korvel Protocol"));
}

void ProtocolHandler::TimerExpired()
{
    // Stopping here makes this slot run once; the status timer starts only if it is not already
    // running.
    m_startupTimer->stop();
    if (!m_statusTimer->isActive())
        m_statusTimer->start(kStatusIntervalMs);
}

void ProtocolHandler::StatusTimerExpired()
{
    // Without a sender no status message goes out, but the status timer keeps firing every second.
    if (m_sender)
        m_sender->SendStatusMessage();
}
