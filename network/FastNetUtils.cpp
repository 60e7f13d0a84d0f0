/*
 * Decodes FastNet frames and channel values into numbers and display text. A format byte holds the
 * decimals in its top two bits, a code in bits 4 and 5 that narrows the field, and a value type in
 * its low four bits. FormatData runs FormatFromFastnetValue for the number and FormatGetSegment
 * for any pattern text. It then builds the text with FormatString, timeText or sevenSegmentText.
 * IsMessageForUs filters frames by address and command, and CalculateHeaderChecksum makes the
 * header's check byte.
 */
#include "network/FastNetUtils.h"

#include "data/SharedTables.h"

#include <cmath>

namespace FastNetUtils {

namespace {

constexpr uchar kBroadcast = 0xFF;
constexpr uchar kBroadcastDisplays = 0xFA;

constexpr uchar kCmdSilenceAlarm = 0xE7;
constexpr uchar kCmdAlarm = 0xE8;
constexpr uchar kCmdLighting = 0xC9;

// The low four bits of a format byte: how number and text are built.
enum ValueType : uchar {
    kSigned = 1,
    kMarkedMagnitude = 2,
    kSegmentByte = 3,
    kUnsigned = 4,
    kTimeOfDay = 5,
    kSevenSegment = 6,
    kSegmentWord = 7,
    kSegmentNine = 8,
    kUnsigned16 = 10,
};

[[nodiscard]] int decimalsOf(uchar format)
{
    // Example for 0x91: decimals 2, code (0x91 >> 4) & 3 = 1, type 1; isSigned looks only at bit
    // 0, so every odd type counts as signed.
    return format >> 6;
}
[[nodiscard]] int codeOf(uchar format)
{
    return (format >> 4) & 0x3;
}
[[nodiscard]] uchar typeOf(uchar format)
{
    return format & 0xF;
}
[[nodiscard]] bool isSigned(uchar format)
{
    return format & 0x1;
}

// Keeps only the bits the format carries; any format not listed keeps all 32.
[[nodiscard]] quint32 maskOf(uchar format)
{
    // clang-format off
    switch (format) {
    case 0x03: case 0x13: case 0x43: case 0x53: case 0x63: case 0x83:
        return 0xFF;
    case 0x08:
        return 0x1FF;
    case 0x42: case 0x52: case 0x62: case 0x92:
        return 0x7FF;
    case 0x01: case 0x07: case 0x0A: case 0x11: case 0x17: case 0x21: case 0x31: case 0x41:
    case 0x47: case 0x51: case 0x57: case 0x61: case 0x67: case 0x71: case 0x81: case 0x84:
    case 0x87: case 0x91: case 0x94: case 0x97: case 0xA7: case 0xC1: case 0xF1:
        return 0xFFFF;
    case 0x64:
        return 0xFFFFFF;
    default:
        return 0xFFFFFFFF;
    }
    // clang-format on
}

[[nodiscard]] bool bit(int raw, int n)
{
    return (quint32(raw) >> n) & 0x1;
}
[[nodiscard]] int byteOf(int raw, int n)
{
    return int((quint32(raw) >> (8 * n)) & 0xFF);
}

// A pattern character; "#" (top and bottom bars) marks a direction instead.
[[nodiscard]] QString segmentOrArrow(int pattern, bool negative)
{
    // segment_char is indexed by the pattern as given; the callers here pass only even indices.
    const QString &text = segment_char.at(pattern);
    if (text == QLatin1String("#"))
        return negative ? QStringLiteral("<") : QStringLiteral(">");
    return text;
}

[[nodiscard]] QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

[[nodiscard]] QString timeText(int raw, ushort channel)
{
    const int hours = byteOf(raw, 2);
    const int minutes = byteOf(raw, 1);
    const int seconds = byteOf(raw, 0);
    // Channels 220 and 221 always show h:m:s; others show h:m when the hours byte is non-zero,
    // else m:s, so 0:05:07 gives "05:07".
    if (channel == 220 || channel == 221)
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':')
            + twoDigits(seconds);
    if (hours != 0)
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes);
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

[[nodiscard]] QString sevenSegmentText(int raw)
{
    QString text;
    // Bytes run from most to least significant; each byte's low bit adds a decimal point after its
    // character and is cleared before the lookup.
    for (int n = 3; n >= 0; --n) {
        const int pattern = byteOf(raw, n);
        text += segment_char.at(pattern & 0xFE);
        if (pattern & 0x1)
            text += QLatin1Char('.');
    }
    return text;
}

} // namespace

bool IsMessageForUs(uchar to, uchar command)
{
    if (to == kBroadcast || to == kBroadcastDisplays || to == FASTNET_NODE_ME)
        return true;
    // These three commands are accepted whatever the destination byte.
    return command == kCmdSilenceAlarm || command == kCmdAlarm || command == kCmdLighting;
}

uchar CalculateHeaderChecksum(const QList<uchar> &frame)
{
    uchar sum = 0;
    // Only the first four bytes count, fewer when the frame is shorter; the negated sum makes
    // those bytes plus the checksum add to zero mod 256, so 1,2,3,4 sum to 10 and give 246.
    for (qsizetype i = 0; i < qMin<qsizetype>(4, frame.size()); ++i)
        sum = uchar(sum + frame.at(i));
    return uchar(-sum);
}

// Bytes a format's value occupies: 2 or 4, and 0 for any format not listed.
uchar FormatLength(uchar format)
{
    // clang-format off
    switch (format) {
    case 0x01: case 0x03: case 0x08: case 0x11: case 0x13: case 0x21: case 0x31: case 0x41:
    case 0x42: case 0x43: case 0x51: case 0x52: case 0x53: case 0x61: case 0x62: case 0x63:
    case 0x71: case 0x81: case 0x83: case 0x91: case 0x92: case 0xC1: case 0xF1:
        return 2;
    case 0x04: case 0x05: case 0x06: case 0x07: case 0x0A: case 0x15: case 0x17: case 0x47:
    case 0x54: case 0x57: case 0x64: case 0x67: case 0x84: case 0x87: case 0x94: case 0x97:
    case 0xA7:
        return 4;
    default:
        return 0;
    }
    // clang-format on
}

bool FormatFromFastnetValue(double &value, uchar format, int raw)
{
    static constexpr double kDivisors[] = { 1.0, 10.0, 100.0, 1000.0 };
    const quint32 masked = quint32(raw) & maskOf(format);

    double number;
    // Signed four-byte formats reinterpret all 32 masked bits, signed two-byte ones the low 16:
    // format 0x91 with raw 0xFFF6 gives -10, then -0.10 after dividing by 100.
    if (!isSigned(format))
        number = double(masked);
    else if (FormatLength(format) == 4)
        number = double(qint32(masked));
    else
        number = double(qint16(quint16(masked & 0xFFFF)));
    number /= kDivisors[decimalsOf(format)];

    switch (typeOf(format)) {
    case kTimeOfDay: {
        // The hours, minutes and seconds bytes replace the scaled number: 1:02:03 with a clear top
        // byte gives -3723000.
        const double ms
            = ((byteOf(raw, 2) * 60.0 + byteOf(raw, 1)) * 60.0 + byteOf(raw, 0)) * 1000.0;
        // A clear top byte marks a time before the reference (a count-down).
        number = byteOf(raw, 3) == 0 ? -ms : ms;
        break;
    }
    case kSegmentWord:
        if (bit(raw, 23))
            number = -number;
        break;
    case kSegmentByte:
        if (bit(raw, 15))
            number = -number;
        break;
    default:
        break;
    }
    value = number;
    // Returns true in every case.
    return true;
}

QString FormatGetSegment(uchar format, int raw)
{
    switch (typeOf(format)) {
    case kMarkedMagnitude:
        // A minus only for bits 15 and 14 set with 13 clear, otherwise a space, so this type's
        // segment is never empty.
        return bit(raw, 15) && bit(raw, 14) && !bit(raw, 13) ? QStringLiteral("-")
                                                             : QStringLiteral(" ");
    case kSegmentByte:
        // Seven pattern bits are doubled into an even index; the sign bit matters only when the
        // entry is "#".
        return segmentOrArrow(int((quint32(raw) >> 8) & 0x7F) * 2, bit(raw, 15));
    case kSegmentWord:
        return segmentOrArrow(int((quint32(raw) >> 16) & 0x7F) * 2, bit(raw, 23));
    case kSegmentNine:
        // Bit 8 is the value's ninth bit, not part of the pattern.
        return segment_char.at(int((quint32(raw) >> 8) & 0xFE));
    default:
        return QString();
    }
}

void FormatString(QString &out, double value, uchar width, uchar decimals, const QString &segment)
{
    const bool hasSegment = !segment.isEmpty();
    // Example: -1.5, width 3, one decimal, no segment: zeroWidth 4, blankWidth 5, "1.5" needs no
    // zeros, becomes "-1.5" and is padded to " -1.5".
    const int zeroWidth = int(width) - (hasSegment ? 1 : 0) + (decimals > 0 ? 1 : 0);
    const int blankWidth = 3 + (decimals > 0 ? 1 : 0) + (hasSegment ? 0 : 1);

    // signbit also counts -0.0 as negative, which puts a segment in front.
    const bool negative = std::signbit(value);
    // With a segment text the side of the segment shows the sign, not a minus.
    const bool minus = negative && !hasSegment;
    QString number = QString::number(std::fabs(value), 'f', decimals);
    const int digits = zeroWidth - (minus ? 1 : 0);
    if (number.size() < digits)
        number.prepend(QString(digits - number.size(), QLatin1Char('0')));
    if (minus)
        number.prepend(QLatin1Char('-'));
    if (number.size() < blankWidth)
        number.prepend(QString(blankWidth - number.size(), QLatin1Char(' ')));

    // A negative value puts the segment before the digits, otherwise after.
    out = negative ? segment + number : number + segment;
}

QString FormatData(double &value, int raw, uchar format, ushort channel)
{
    // Stays "----" for types with no branch below, though value is still set.
    QString text = QStringLiteral("----");
    FormatFromFastnetValue(value, format, raw);
    const QString segment = FormatGetSegment(format, raw);
    const int code = codeOf(format);
    const auto decimals = uchar(decimalsOf(format));

    switch (typeOf(format)) {
    case kSigned:
    case kSegmentByte:
    case kUnsigned:
    case kSegmentWord:
    case kSegmentNine:
    case kUnsigned16:
        // Each code step narrows the field by one: code 0 gives width 4, code 3 width 1.
        FormatString(text, value, uchar(4 - code), decimals, segment);
        break;
    case kMarkedMagnitude:
        // The negated number puts the marker in front; the stored value stays a magnitude.
        FormatString(text, -value, uchar(5 - code), decimals, segment);
        break;
    case kTimeOfDay:
        text = timeText(raw, channel);
        break;
    case kSevenSegment:
        text = sevenSegmentText(raw);
        break;
    default:
        break;
    }
    return text;
}

} // namespace FastNetUtils
