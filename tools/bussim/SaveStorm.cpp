#include "SaveStorm.h"

#include "Wire.h"

#include <iterator>

namespace {

enum Kind {
    kLabel,
    kSubsetChannelTitle,
    kSubsetGroupTitle,
    kTitleKindCount,
    kNativeLighting = kTitleKindCount,
    kFastnetLighting,
    kPreferredSource,
    kBearingMode,
    kPageSwing,
    kKindCount,
};

// Channels whose titles are rewritten; none of them is a bearing, so the bearing mode
// does not rewrite them as well.
constexpr quint8 kTitledChannels[] = { 65, 77, 85, 193, 235 };
constexpr quint8 kHeadingChannel = 73;
constexpr quint8 kCompassCourseChannel = 175;
constexpr quint8 kTrueWindAngleChannel = 89;
constexpr quint16 kGroup = 0x0102;
constexpr quint8 kSubsetFirstPart = 0; // only the first part of a subset is read
constexpr quint8 kSubsetChannelTitleRecord = 0xC1;
constexpr quint8 kSubsetGroupTitleRecord = 0xC3;
constexpr quint8 kOtherNode = 0x0C;
// Beyond the upper page-switching limit of a display that switches on the true wind
// angle; the boat's own angle, sent between, is below the lower one.
constexpr int kWideAngle = 170;

// The lighting levels a display knows, in an order in which no two neighbours match,
// so that every message changes the stored level.
constexpr quint8 kLightingLevels[] = { 0, 4, 1, 2, 4, 0, 2, 1 };

QByteArray titleText(const QByteArray &prefix, qint64 round)
{
    // A UTF-8 sign in every title, as titles from the bus carry.
    return prefix + QByteArray::number(round % 1000) + " \xC2\xB0";
}

QByteArray bigEndian16(quint16 value)
{
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

} // namespace

SaveStorm::SaveStorm(quint8 node)
    : m_node(node)
{
}

int SaveStorm::kinds()
{
    return kKindCount;
}

quint8 SaveStorm::nextLightingLevel()
{
    return kLightingLevels[m_lightings++ % std::size(kLightingLevels)];
}

void SaveStorm::onlyTitles(const QByteArray &text)
{
    m_titleText = text;
}

void SaveStorm::onlySettings()
{
    m_onlySettings = true;
}

SaveStorm::Message SaveStorm::next()
{
    const int first = m_onlySettings ? kTitleKindCount : 0;
    const int kinds = (m_titleText.isEmpty() ? kKindCount : kTitleKindCount) - first;
    const qint64 round = m_step / kinds;
    const auto kind = Kind(first + m_step++ % kinds);
    const auto text = [&](const char *prefix) {
        return titleText(m_titleText.isEmpty() ? QByteArray(prefix) : m_titleText + ' ', round);
    };
    // Label and subset title each their own channel in a round, so that both reach the file.
    const quint8 labelled = kTitledChannels[round % std::size(kTitledChannels)];
    const quint8 subsetted = kTitledChannels[(round + 2) % std::size(kTitledChannels)];
    Message message;
    QByteArray body;
    quint8 command = 0;

    switch (kind) {
    case kLabel:
        command = Wire::kCommandLabel;
        body = QByteArray(1, char(labelled)) + '\0' + text("Label ");
        break;
    case kSubsetChannelTitle:
        command = Wire::kCommandSubset;
        body = QByteArray(1, '\0') + char(kSubsetFirstPart) + char(kSubsetChannelTitleRecord)
            + bigEndian16(kGroup) + '\0' + char(subsetted) + QByteArray(3, '\0') + text("Subset ");
        break;
    case kSubsetGroupTitle:
        command = Wire::kCommandSubset;
        body = QByteArray(1, '\0') + char(kSubsetFirstPart) + char(kSubsetGroupTitleRecord)
            + bigEndian16(kGroup) + '\0' + text("Group ");
        break;
    case kNativeLighting:
        message.native = true;
        message.subtype = Wire::kServiceLighting;
        message.bytes = "{LI~" + QByteArray::number(nextLightingLevel()) + '}';
        return message;
    case kFastnetLighting:
        command = Wire::kCommandLighting;
        body = QByteArray(1, char(nextLightingLevel()));
        break;
    case kPreferredSource:
        // The compass course calibration names the node whose heading is preferred.
        command = Wire::kCommandCal1Set;
        body = QByteArray(1, '\x01') + char(kCompassCourseChannel) + QByteArray(2, '\0')
            + char(round % 2 ? kOtherNode : m_node);
        break;
    case kBearingMode:
        // Bit 0 clear: magnetic.
        command = Wire::kCommandCal2Set;
        body
            = QByteArray(1, '\x01') + char(kHeadingChannel) + QByteArray(2, '\0') + char(round % 2);
        break;
    case kPageSwing:
        command = Wire::kCommandData;
        body = Wire::record32(kTrueWindAngleChannel, Wire::kArrowAngle,
                              Wire::arrowAngle(kWideAngle));
        break;
    case kKindCount:
        break;
    }
    message.bytes = Wire::frame(Wire::kBroadcast, m_node, command, body);
    return message;
}
