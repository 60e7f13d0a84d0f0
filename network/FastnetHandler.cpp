/*
 * Decodes received Fastnet frames and applies them to the DataStore or reports them through
 * signals. HandleMessage() wraps the bytes in a FastnetFrame and drops frames shorter than the
 * header or not addressed to this node. It then dispatches on the command byte to one Handle
 * method. Each handler checks with has() that the bytes it reads arrived, because the body length
 * byte may claim more than did. Channel values and positions are kept only from the source node
 * that FastnetOriginMap wants. Label and subset changes save the channel file each time.
 */
#include "network/FastnetHandler.h"

#include "data/DataStore.h"
#include "data/Logger.h"
#include "data/Utility.h"
#include "network/FastNetUtils.h"
#include "network/FastnetFrame.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>

using FastNetUtils::FASTNET_HEADER_SIZE;

namespace {

namespace Command {
constexpr quint8 cData = 0x01;
constexpr quint8 cLabel = 0x02;
constexpr quint8 cPosition = 0x03;
constexpr quint8 cMOB = 0x04;
constexpr quint8 cMOBData = 0x05;
constexpr quint8 cLighting = 0xC9;
constexpr quint8 cCal1Set = 0xD3;
constexpr quint8 cCal2Set = 0xD4;
constexpr quint8 cSilenceAlarm = 0xE7;
constexpr quint8 cAlarm = 0xE8;
constexpr quint8 cRemoteDisplay = 0xF7;
constexpr quint8 cSubset = 0xFC;
constexpr quint8 cAck = 0xFD;
constexpr quint8 cFactoryReset = 0xFE;
} // namespace Command

constexpr int kPositionChannel = 256;
constexpr int kHeadingChannel = 73;
constexpr int kCompassCourseChannel = 175;
constexpr int kTimerChannel = 117;
constexpr int kUnalarmedChannel = 6;
constexpr quint8 kBroadcast = 0xFF;
constexpr quint8 kBroadcastDisplays = 0xFA;

constexpr quint8 kSubsetChannelTitle = 0xC1;
constexpr quint8 kSubsetGroupTitle = 0xC3;

constexpr uchar kHighestLightingLevel = 4;
const QString kLightingOrigin = QStringLiteral("Network");

// Latitude and longitude texts hold at most this many characters; the rest of a longer
// field is read past but not kept.
constexpr int kMaxPositionField = 14;
// Beyond any number a 14-character decimal field can hold: an exponent form this large
// is not a position, and its degrees would not fit an integer.
constexpr double kPositionLimit = 1e15;

struct PositionField
{
    QByteArray text;
    quint8 letter = ' ';
    // When the message ends inside the field, next is one past the end, so the caller finds no
    // separator.
    int next = 0; // index of the byte after the field and its letter
};

// Collects bytes from start until a letter (not kept), a blank (kept, the letter is the
// byte after it) or the end of the message (the letter would be the byte after it).
// A letter that did not arrive reads as a blank.
PositionField readPositionField(const FastnetFrame &frame, int start, quint8 first, quint8 second)
{
    PositionField field;
    int k = start;
    for (; k < frame.length(); ++k) {
        const quint8 byte = frame.at(k);
        if (byte == first || byte == second) {
            field.letter = byte;
            field.next = k + 1;
            return field;
        }
        if (field.text.size() < kMaxPositionField)
            field.text += char(byte);
        if (byte == ' ') {
            field.letter = frame.value(k + 1, ' ');
            field.next = k + 2;
            return field;
        }
    }
    field.next = k + 1;
    return field;
}

bool isDigitAt(const QByteArray &text, int at)
{
    return at < text.size() && text.at(at) >= '0' && text.at(at) <= '9';
}

// The decimal number at the start of text: leading blanks skipped, stopping at the first
// character that cannot continue it; nothing readable gives 0.
double leadingNumber(const QByteArray &text)
{
    int i = 0;
    // Leading white space is skipped, as strtod does.
    while (i < text.size() && QByteArrayView(" \t\n\v\f\r").contains(text.at(i)))
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-'))
        ++i;
    int digits = 0;
    for (; isDigitAt(text, i); ++i)
        ++digits;
    if (i < text.size() && text.at(i) == '.') {
        for (++i; isDigitAt(text, i); ++i)
            ++digits;
    }
    // Text with no digits, such as "", "+" or ".", reads as 0.
    if (digits == 0)
        return 0;
    int end = i;
    // An exponent counts only when a digit follows it: "12e" reads as 12, "1e5" as 100000.
    if (i < text.size() && (text.at(i) == 'e' || text.at(i) == 'E')) {
        int j = i + 1;
        if (j < text.size() && (text.at(j) == '+' || text.at(j) == '-'))
            ++j;
        if (isDigitAt(text, j)) {
            while (isDigitAt(text, j))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double number = text.mid(start, end - start).toDouble(&ok);
    // Unparsable, infinite or oversized numbers give 0. For example, "1e20" reads as 0.
    return ok && std::isfinite(number) && std::fabs(number) < kPositionLimit ? number : 0;
}

// Degrees, the degree sign, minutes and the hemisphere letter of a "dddmm.mmm" field.
QString positionPart(const PositionField &field, int degreeDigits)
{
    // The field is ddmm.mmm or dddmm.mmm. Example: "5130.123" gives x 5130.123, degrees 51 and
    // minutes 30.123, shown as "51°", then " 30.123 ", then the letter. An empty field shows
    // degrees 00 or 000 and minutes 00.000.
    const double x = leadingNumber(field.text);
    const auto degrees = qint64(std::trunc(x / 100));
    const double minutes = x - double(degrees) * 100;
    return QString::asprintf("%0*lld", degreeDigits, degrees) + Utility::AddDegreeSymbol()
        + QString::asprintf(" %06.3f ", minutes) + QLatin1Char(char(field.letter));
}

} // namespace

FastnetHandler::FastnetHandler(DataStore *store)
    : m_store(store)
    , m_origins(store)
{
    // The remote-display signal may cross queued and name-based connections.
    qRegisterMetaType<s_RemoteDisplay>("s_RemoteDisplay");
    qRegisterMetaType<eSenderId>("eSenderId");
    // The origin preferences must be loaded before any data frame is filtered.
    m_origins.LoadOriginMap();
}

void FastnetHandler::HandleMessage(const quint8 *message, uchar length, eSenderId senderId,
                                   uchar senderInstance)
{
    const FastnetFrame frame(message, length);
    // Destination and command are read next, so all five header bytes must have arrived.
    if (!frame.has(FASTNET_HEADER_SIZE))
        return;
    if (!FastNetUtils::IsMessageForUs(frame.destination(), frame.command()))
        return;

    switch (frame.command()) {
    case Command::cData:
        HandleDataCmd(frame);
        break;
    case Command::cLabel:
        HandleSetLabel(frame);
        break;
    case Command::cPosition:
        HandleLatLongData(frame);
        break;
    case Command::cMOB:
        HandleMOB(frame);
        break;
    case Command::cMOBData:
        // A man-overboard data frame raises the alarm and then carries ordinary data records.
        emit TriggerMOB();
        HandleDataCmd(frame);
        break;
    case Command::cLighting:
        HandleLighting(frame);
        break;
    case Command::cCal1Set:
        HandleCal1Set(frame);
        break;
    case Command::cCal2Set:
        HandleCal2Set(frame);
        break;
    case Command::cSilenceAlarm:
        emit SilentAlarm();
        break;
    case Command::cAlarm:
        HandleAlarm(frame);
        break;
    case Command::cRemoteDisplay:
        HandleRemoteDisplay(frame, senderId, senderInstance);
        break;
    case Command::cSubset:
        HandleSubset(frame);
        break;
    case Command::cAck:
        HandleAck(frame);
        break;
    case Command::cFactoryReset:
        HandleFactoryReset(frame);
        break;
    default:
        break;
    }
}

uchar FastnetHandler::GetFastnetData(uchar format, const quint8 *data, int remaining, int &value)
{
    // Unknown formats have length 0, and the value is left as the caller set it.
    const uchar size = FastNetUtils::FormatLength(format);
    switch (size) {
    case 2:
        if (remaining >= 2)
            value = qFromBigEndian<qint16>(data);
        else
            qCWarning(lcDisplayNetwork)
                << "messageLength is" << remaining << ". Should be at least 2.";
        break;
    case 4:
        if (remaining >= 4)
            value = qFromBigEndian<qint32>(data);
        else
            qCWarning(lcDisplayNetwork)
                << "messageLength is" << remaining << ". Should be at least 4.";
        break;
    default:
        qCInfo(lcDisplayNetwork) << "Unknown Fastnet Format:"
                                 << QString::number(format, 16).toUpper()
                                 << "(Hex) | Format Length:" << 0;
        break;
    }
    return size;
}

void FastnetHandler::HandleDataCmd(const FastnetFrame &frame)
{
    const int length = frame.length();
    // A body length of 6 gives body indices 5 to 10.
    const int bodyEnd = frame.bodyLength() + FASTNET_HEADER_SIZE - 1; // last body index
    const quint8 source = frame.source();
    int previousChannel = -1;

    // Each record is a channel byte, a format byte and a value of 0, 2 or 4 bytes. The index
    // advances even when the record's origin is not wanted.
    for (int i = FASTNET_HEADER_SIZE; i <= bodyEnd;) {
        // Fewer than two of the arrived bytes remain, which is too few for a channel and a format.
        if (i + 1 >= length) {
            // A heading record may be followed by one byte, at the very end, that says
            // whether headings are magnetic.
            if (previousChannel == kHeadingChannel && i < length) {
                const bool magnetic = frame.at(i) == 1;
                if (magnetic != m_store->GetIsBearingMagnetic())
                    m_store->SetBearingMode(magnetic);
            } else {
                qCInfo(lcDisplayNetwork) << "Failed check: (i + 1 >= length)";
            }
            return;
        }
        // Only one claimed body byte is left, which cannot hold a channel and a format.
        if (i == bodyEnd) {
            qCInfo(lcDisplayNetwork) << "Failed check: (i + 1 >= size + FASTNET_HEADER_SIZE)";
            return;
        }

        const int channel = frame.at(i);
        const uchar format = frame.at(i + 1);
        const int remaining = length - (i + 2);
        int raw = 0;
        const uchar size = GetFastnetData(format, frame.data() + i + 2, remaining, raw);
        // A value cut off by the end of the message must not show as a live 0.
        if (remaining < size)
            return;
        // Example: a frame of 9 bytes with a body length of 4. The record at 5 has a 2-byte value
        // at 7 and 8, i becomes 9, and 9 is past bodyEnd 8, so the loop ends.
        i += 2 + size;
        previousChannel = channel;

        if (m_origins.IsWantedOrigin(channel, source)) {
            double number = 0;
            const QString text = FastNetUtils::FormatData(number, raw, format, ushort(channel));
            m_store->SetChannelData(channel, number, text, format, source);
        }
    }
}

void FastnetHandler::HandleSetLabel(const FastnetFrame &frame)
{
    if (!frame.has(8))
        return;
    // Byte 5 holds the channel and the label starts at 7. Example: a body length of 6 gives the
    // four label bytes 7 to 10. has(8) ensures at least one label byte arrived.
    const int channel = frame.at(5);
    const int count = frame.bodyLength() - 2; // negative: everything that arrived
    m_store->SetChannelTitle(channel, QString::fromUtf8(frame.bytes(7, count)));
    m_store->SaveChannels(DataFiles::cChannels);
}

void FastnetHandler::HandleLatLongData(const FastnetFrame &frame)
{
    if (!frame.has(7))
        return;
    const quint8 source = frame.source();
    if (!m_origins.IsWantedOrigin(kPositionChannel, source))
        return;
    // The body must exceed 20 bytes, and the byte after the sequence must be 'P'. The latitude
    // starts at 7.
    if (frame.bodyLength() <= 20 || frame.at(6) != 'P')
        return;

    const PositionField latitude = readPositionField(frame, 7, 'N', 'S');
    PositionField longitude;
    const int p = latitude.next; // the separator between the two fields
    // When the separator is a blank, missing, or the last byte, no longitude digits are read. Only
    // its letter is taken from the byte after the separator, or a blank, and the longitude shows
    // as zero.
    if (p >= frame.length() || frame.at(p) == ' ' || p + 1 >= frame.length())
        longitude.letter = frame.value(p + 1, ' ');
    else
        longitude = readPositionField(frame, p + 1, 'E', 'W');

    // The leading blank lets the two-digit latitude line match the width of the three-digit
    // longitude line.
    const QString text = positionPart(latitude, 2).prepend(QLatin1Char(' ')) + QLatin1Char('\n')
        + positionPart(longitude, 3);
    // The position has no number or format; the text carries it.
    m_store->SetChannelData(kPositionChannel, 0, text, 0, source);
}

void FastnetHandler::HandleMOB(const FastnetFrame &frame)
{
    // Byte 5 is the sequence and byte 6 the action. Actions other than 1 and 3, including silence
    // (2), emit nothing.
    if (frame.bodyLength() < 2 || !frame.has(7))
        return;
    switch (frame.at(6)) {
    case 1:
        emit TriggerMOB();
        break;
    case 3:
        emit ClearMOB();
        break;
    default:
        break;
    }
}

void FastnetHandler::HandleLighting(const FastnetFrame &frame)
{
    if (!frame.has(6))
        return;
    // Levels 0 to 2 are the dimmed steps; anything brighter is full brightness.
    const uchar level = frame.at(5) >= 3 ? kHighestLightingLevel : frame.at(5);
    // A level is applied only when the store follows network lighting.
    if (m_store->UseNetworkLighting())
        m_store->SetLightingLevel(level, kLightingOrigin);
}

void FastnetHandler::HandleCal1Set(const FastnetFrame &frame)
{
    // A calibration of channel 175 makes the node in byte 9 the preferred source of headings.
    if (!frame.has(10) || frame.at(6) != kCompassCourseChannel)
        return;
    m_origins.SetPreferredNode(kHeadingChannel, frame.at(9));
}

void FastnetHandler::HandleCal2Set(const FastnetFrame &frame)
{
    if (!frame.has(10))
        return;
    switch (frame.at(6)) {
    case kHeadingChannel:
        // Bit 0 clear means magnetic: 0x02 selects magnetic, 0x03 selects true.
        m_store->SetBearingMode((frame.at(9) & 0x1) == 0);
        break;
    case kTimerChannel:
        // The time is big-endian in bytes 8 and 9: 0x01, 0x2C gives 300. The sequence byte at 5
        // also acknowledges a pending frame.
        emit TimerValue(ushort(frame.at(8) * 256 + frame.at(9)));
        emit RecievedAck(frame.at(5));
        break;
    default:
        break;
    }
}

void FastnetHandler::HandleAlarm(const FastnetFrame &frame)
{
    // Channel 6 never raises an alarm.
    if (!frame.has(7) || frame.at(6) == kUnalarmedChannel)
        return;
    emit TriggerAlarm(frame.at(6));
}

void FastnetHandler::HandleRemoteDisplay(const FastnetFrame &frame, eSenderId senderId,
                                         uchar senderInstance)
{
    if (!frame.has(8))
        return;
    s_RemoteDisplay display;
    // The node is the frame's source, and the sender identity comes from the enclosing datagram.
    display.node = frame.at(1);
    display.page = frame.at(6);
    display.channel = frame.at(7);
    display.id = senderId;
    display.instance = senderInstance;
    emit RemoteDisplay(display);
}

void FastnetHandler::HandleSubset(const FastnetFrame &frame)
{
    // Byte 6 must be 0; byte 7 selects the kind of subset record.
    if (!frame.has(9) || frame.at(6) != 0)
        return;
    const int body = frame.bodyLength();
    switch (frame.at(7)) {
    case kSubsetChannelTitle: {
        if (!frame.has(16) || body < 11)
            return;
        // The group number is big-endian in bytes 8 and 9. The title starts at 15 and is body - 10
        // bytes long: a body of 14 gives bytes 15 to 18. has(16) ensures one title byte arrived.
        const int group = frame.at(8) * 256 + frame.at(9);
        const int channel = frame.at(11);
        m_store->SetChannelTitle(channel, QString::fromUtf8(frame.bytes(15, body - 10)));
        m_store->AddChannelToGroup(group, channel);
        m_store->SaveChannels(DataFiles::cChannels);
        break;
    }
    case kSubsetGroupTitle: {
        if (!frame.has(12) || body < 7)
            return;
        // The group title starts at 11 and is body - 6 bytes long. has(12) ensures one title byte
        // arrived.
        const int group = frame.at(8) * 256 + frame.at(9);
        m_store->SetGroupTitle(group, QString::fromUtf8(frame.bytes(11, body - 6)));
        m_store->SaveChannels(DataFiles::cChannels);
        break;
    }
    default:
        break;
    }
}

void FastnetHandler::HandleAck(const FastnetFrame &frame)
{
    // The acknowledged sequence is the first body byte, so an empty body is ignored.
    if (frame.bodyLength() == 0 || !frame.has(6))
        return;
    emit RecievedAck(frame.at(5));
}

void FastnetHandler::HandleFactoryReset(const FastnetFrame &frame)
{
    // Only a reset meant for every display; one sent to this node alone is not obeyed.
    const quint8 to = frame.destination();
    // Only an empty body triggers the reset.
    if (frame.bodyLength() == 0 && (to == kBroadcast || to == kBroadcastDisplays))
        m_store->DoFactoryReset();
}
