#pragma once

// Datagrams for the tests, laid out byte by byte from the format, independent of the
// program's own header builder.

#include <QByteArray>

namespace DatagramBytes {

struct Fields
{
    char protocolClass = 'F';
    quint8 version = 1;
    quint8 sequence = 1;
    quint8 senderId = 14;
    quint8 senderInstance = 3;
    quint8 recipientId = 255;
    quint8 recipientInstance = 255;
    char type = 'D';
    quint8 subtype = 0;
    quint8 records = 2;
    int payloadLength = -1; // -1: the payload's size
};

inline QByteArray header(const Fields &f, int payloadSize)
{
    const int length = f.payloadLength < 0 ? payloadSize : f.payloadLength;
    QByteArray h;
    h += f.protocolClass;
    h += char(f.version);
    h += QByteArray("\x00\x00\x00\x00", 4); // time of day
    h += char(f.sequence);
    h += char(f.senderId);
    h += char(f.senderInstance);
    h += char(f.recipientId);
    h += char(f.recipientInstance);
    h += f.type;
    h += char(f.subtype);
    h += char(f.records);
    h += char(length & 0xFF);
    h += char((length >> 8) & 0xFF);
    return h;
}

inline QByteArray make(const Fields &f, const QByteArray &payload)
{
    return header(f, int(payload.size())) + payload;
}

// Appends C1 (XOR of all bytes) and C2 (XOR of the running XORs).
inline QByteArray withCheckBytes(QByteArray bytes)
{
    quint8 x = 0;
    quint8 r = 0;
    for (char c : std::as_const(bytes)) {
        x ^= quint8(c);
        r ^= x;
    }
    bytes += char(x);
    bytes += char(r);
    return bytes;
}

// A Fastnet frame: destination, source, body length, command, header checksum, body.
inline QByteArray fastnetFrame(quint8 to, quint8 from, quint8 command, const QByteArray &body)
{
    QByteArray frame;
    frame += char(to);
    frame += char(from);
    frame += char(body.size());
    frame += char(command);
    quint8 sum = 0;
    for (char c : std::as_const(frame))
        sum += quint8(c);
    frame += char(quint8(-sum));
    return frame + body;
}

} // namespace DatagramBytes
