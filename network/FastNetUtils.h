#pragma once

// Fastnet node addressing, the frame header checksum, and the decoding of one channel
// value (format byte and raw value) into the number and the text the display shows.

#include <QList>
#include <QString>

namespace FastNetUtils {

// This display's node address.
inline constexpr unsigned char FASTNET_NODE_ME = 0x6F;
// Destination, source, body length, command, header checksum.
inline constexpr int FASTNET_HEADER_SIZE = 5;

// True for frames to this display or to everyone, and for the commands every node acts
// on whatever their destination (alarm silence, alarm, lighting).
[[nodiscard]] bool IsMessageForUs(uchar to, uchar command);

// Byte 4 of a frame: makes bytes 0..4 sum to 0 modulo 256. Missing bytes count as 0.
[[nodiscard]] uchar CalculateHeaderChecksum(const QList<uchar> &frame);

// Bytes of value that follow a format byte in a data record: 2, 4, or 0 for a format
// that carries none.
[[nodiscard]] uchar FormatLength(uchar format);

// The number a raw value stands for. Always succeeds.
bool FormatFromFastnetValue(double &value, uchar format, int raw);

// The segment character or direction marker that a value carries, or an empty text.
[[nodiscard]] QString FormatGetSegment(uchar format, int raw);

// Fixed-point text of value, zero-padded to width, with the segment in front of a
// negative number and behind a positive one. Never cut.
void FormatString(QString &out, double value, uchar width, uchar decimals, const QString &segment);

// The display text of one channel value; value receives its number.
[[nodiscard]] QString FormatData(double &value, int raw, uchar format, ushort channel);

} // namespace FastNetUtils
