#pragma once

// The bytes the simulator puts on the display network, laid out from the formats alone:
// Fastnet data records and frames, wrapped in display-network datagrams.

#include <QByteArray>
#include <QTime>

namespace Wire {

// Format bytes: bits 7-6 decimals, 5-4 narrowing of the digits, 3-0 type.
constexpr quint8 kOneDecimal = 0x61;   // signed 16-bit, one decimal: "  6.4"
constexpr quint8 kWholeNumber = 0x11;  // signed 16-bit, whole: " 245"
constexpr quint8 kArrowAngle = 0x07;   // 4 bytes: sign bit 23, segments 16-22, magnitude 0-15
constexpr quint8 kTimeOfDay = 0x05;    // 4 bytes: sign, hours, minutes, seconds

// Fastnet commands.
constexpr quint8 kCommandData = 0x01;
constexpr quint8 kCommandLabel = 0x02;
constexpr quint8 kCommandPosition = 0x03;
constexpr quint8 kCommandLighting = 0xC9;
constexpr quint8 kCommandCal1Set = 0xD3;
constexpr quint8 kCommandCal2Set = 0xD4;
constexpr quint8 kCommandSubset = 0xFC;
constexpr quint8 kBroadcast = 0xFF;

// Native service subtypes.
constexpr quint8 kServiceLighting = 21;

// One data record with a 2-byte value, most significant byte first.
QByteArray record16(quint8 channel, quint8 format, qint16 raw);
// One data record with a 4-byte value, most significant byte first.
QByteArray record32(quint8 channel, quint8 format, quint32 raw);
// The raw value of an angle with the port (<) or starboard (>) arrow.
quint32 arrowAngle(int degrees);
// The raw value of a time of day.
quint32 timeOfDay(const QTime &time);
// The body of a position frame: "P" and DDMM.mmmN,DDDMM.mmmW.
QByteArray positionBody(double latitude, double longitude);

// destination, source, body length, command, header checksum, body, body checksum.
QByteArray frame(quint8 to, quint8 from, quint8 command, const QByteArray &body);

struct DatagramHeader
{
    quint8 sequence = 0;
    quint8 senderId = 14;
    quint8 senderInstance = 1;
    quint32 timeOfDayMs = 0;
    bool checkBytes = false; // version 2: C1 and C2 follow the payload
};

// A Fastnet datagram (class 'F', type 'D') around one frame.
QByteArray fastnetDatagram(const DatagramHeader &header, const QByteArray &frame);

// A native service datagram (class 'A', type 'S') to every display, carrying one text.
QByteArray nativeServiceDatagram(const DatagramHeader &header, quint8 subtype,
                                 const QByteArray &text);

// A display-network data datagram (class 'A', type 'D') with one field: the wall-clock
// time in ms since 1970, as the hub sends it.
QByteArray wallClockDatagram(const DatagramHeader &header, qint64 epochMs);

} // namespace Wire
