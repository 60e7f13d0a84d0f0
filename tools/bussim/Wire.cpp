/*
 * Builds the bytes the simulator sends: data records, Fastnet frames with their checksums,
 * position text, and display-network datagrams made of a 16-byte header, a payload and optional
 * check bytes. The record, angle, time and position helpers make frame bodies, frame() wraps a
 * body, and the three datagram functions wrap a frame or text; none keeps state, and each returns
 * a new byte array. Values inside records are most significant byte first, while the multi-byte
 * fields of the datagram header are least significant byte first.
 */
#include "Wire.h"

#include <QtEndian>
#include <QtMath>

namespace Wire {

namespace {
constexpr quint8 kArrowSegments = 0x0C; // top and bottom bars: shown as an arrow

quint8 checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    // The negated sum makes the covered bytes plus the checksum add up to 0 modulo 256: FF 05 07
    // 01 sum to 0x10C, whose low byte 0x0C gives a checksum of 0xF4.
    return quint8(-sum);
}

QByteArray minutesText(double degrees, int degreeDigits, char positive, char negative)
{
    // In thousandths of a minute, so that 59.9999' never shows as 60.000'.
    const qint64 thousandths = qRound64(qAbs(degrees) * 60000.0);
    // Worked for 50.5°: 3,030,000 thousandths give 50 whole degrees and 30.000 minutes, printed as
    // 5030.000N; −1.385° gives 1 and 23.100, printed as 123.100 and padded to 00123.100W.
    const qint64 whole = thousandths / 60000;
    const double minutes = double(thousandths % 60000) / 1000.0;
    // DDMM.mmm: degrees times 100 plus minutes.
    const QByteArray number = QByteArray::number(double(whole) * 100 + minutes, 'f', 3)
                                      .rightJustified(degreeDigits + 6, '0');
    return number + (degrees < 0 ? negative : positive);
}
} // namespace

QByteArray record16(quint8 channel, quint8 format, qint16 raw)
{
    // Four bytes: channel, format and the value, so boat speed 6.4 kt sent as 64 tenths on channel
    // 65 with format 0x61 becomes 41 61 00 40.
    QByteArray record;
    record += char(channel);
    record += char(format);
    char value[2];
    qToBigEndian<qint16>(raw, value);
    record.append(value, 2);
    return record;
}

QByteArray record32(quint8 channel, quint8 format, quint32 raw)
{
    QByteArray record;
    record += char(channel);
    record += char(format);
    char value[4];
    qToBigEndian<quint32>(raw, value);
    record.append(value, 4);
    return record;
}

quint32 arrowAngle(int degrees)
{
    const quint32 sign = degrees < 0 ? 1u << 23 : 0;
    // An angle of −29 gives 0x8C001D (the sign in bit 23, 0x0C from bit 16, 29 in the low bits),
    // and 170 gives 0x0C00AA.
    return sign | (quint32(kArrowSegments) << 16) | quint32(qAbs(degrees) & 0xFFFF);
}

quint32 timeOfDay(const QTime &time)
{
    // 14:05:09 gives 0x010E0509, with 1 in the top byte.
    return (1u << 24) | (quint32(time.hour()) << 16) | (quint32(time.minute()) << 8) | quint32(time.second());
}

QByteArray positionBody(double latitude, double longitude)
{
    return QByteArray("\x01P", 2) + minutesText(latitude, 2, 'N', 'S') + ','
            + minutesText(longitude, 3, 'E', 'W');
}

QByteArray frame(quint8 to, quint8 from, quint8 command, const QByteArray &body)
{
    QByteArray frame;
    frame += char(to);
    frame += char(from);
    // The length takes one byte, so a body holds at most 255 bytes; the header checksum covers
    // only the four bytes before it and the body checksum only the body.
    frame += char(quint8(body.size()));
    frame += char(command);
    frame += char(checksum(frame));
    frame += body;
    frame += char(checksum(body));
    return frame;
}

namespace {
QByteArray datagram(const DatagramHeader &header, char protocolClass, char type, quint8 subtype,
                    quint8 records, const QByteArray &payload)
{
    QByteArray datagram(16, '\0');
    // Header layout: class, version (2 when check bytes follow), time of day in ms, sequence,
    // sender id and instance, two 0xFF address bytes, type, subtype, record count and payload
    // length.
    auto *h = reinterpret_cast<uchar *>(datagram.data());
    h[0] = uchar(protocolClass);
    h[1] = header.checkBytes ? 2 : 1;
    qToLittleEndian<quint32>(header.timeOfDayMs, h + 2);
    h[6] = header.sequence;
    h[7] = header.senderId;
    h[8] = header.senderInstance;
    h[9] = 0xFF;  // every device type
    h[10] = 0xFF; // every instance
    h[11] = uchar(type);
    h[12] = subtype;
    h[13] = records;
    qToLittleEndian<quint16>(quint16(payload.size()), h + 14);
    datagram += payload;
    if (header.checkBytes) {
        quint8 x = 0;
        quint8 r = 0;
        // C1 is the XOR of every header and payload byte, C2 the XOR of every running value of C1:
        // bytes 01 02 give C1 = 03 and C2 = 02.
        for (char c : std::as_const(datagram)) {
            x ^= quint8(c);
            r ^= x;
        }
        datagram += char(x);
        datagram += char(r);
    }
    return datagram;
}
} // namespace

QByteArray fastnetDatagram(const DatagramHeader &header, const QByteArray &frame)
{
    // One payload, counted as the display network counts it.
    return datagram(header, 'F', 'D', 0, 2, frame);
}

QByteArray nativeServiceDatagram(const DatagramHeader &header, quint8 subtype,
                                 const QByteArray &text)
{
    return datagram(header, 'A', 'S', subtype, 0, text);
}

QByteArray wallClockDatagram(const DatagramHeader &header, qint64 epochMs)
{
    // Field 0xFE02, format 0x80: an 8-byte unsigned value, least significant byte first.
    QByteArray field("\x02\xfe\x80", 3);
    QByteArray value(8, '\0');
    qToLittleEndian<quint64>(quint64(epochMs), value.data());
    field += value;

    // The inner datagram is built without check bytes because the class, version and count bytes
    // are patched below, and check bytes must be computed over the patched bytes; the type stays
    // 'D' and the subtype 0.
    DatagramHeader plain = header;
    plain.checkBytes = false;
    QByteArray datagram = fastnetDatagram(plain, field);
    datagram[0] = 'A';
    datagram[1] = header.checkBytes ? 2 : 1;
    datagram[13] = 1; // one field
    if (header.checkBytes) {
        quint8 x = 0;
        quint8 r = 0;
        for (char c : std::as_const(datagram)) {
            x ^= quint8(c);
            r ^= x;
        }
        datagram += char(x);
        datagram += char(r);
    }
    return datagram;
}

} // namespace Wire
