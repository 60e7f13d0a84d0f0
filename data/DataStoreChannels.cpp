// Channel records and titles of the data store.

#include "data/DataStore.h"

#include "data/Seams.h"

#include <QMutexLocker>

namespace {

// A value counts as aged only when it is strictly older than this. At 4999 ms it is still live; at
// 5000 ms it has aged.
constexpr qint64 kStaleAfterMs = 4999;
constexpr int kShortTitleWidth = 10;
// Reading a channel from -1 to 256 creates its record. Other channels get records only when
// something is written to them.
constexpr int kFirstChannel = -1;
constexpr int kLastChannel = 256;

ChannelConfig initialRecord(int channel)
{
    ChannelConfig record;
    record.title = channel < 0 ? QStringLiteral("Select Channel")
                               : QStringLiteral("CH%1").arg(channel, 2, 10, QLatin1Char('0'));
    return record;
}

// A value is live from the moment it was stored until 4999 ms later on the monotonic
// clock, whatever the wall clock does meanwhile.
bool hasAged(const ChannelConfig &record)
{
    // A record that has never received a value reads as aged.
    if (!record.storedMonotonicMs)
        return true;
    const qint64 age = Clock::current().monotonicMs() - *record.storedMonotonicMs;
    // A negative age also counts as aged.
    return age < 0 || age > kStaleAfterMs;
}

QString displayTitle(QString raw)
{
    // The order matters. Stored '%' becomes the degree sign first, then '@' becomes '%'. For
    // example, "T %C @" shows as "T °C %". Swapping the two steps would turn every '@' into a
    // degree sign.
    return raw.replace(QLatin1Char('%'), QChar(0x00B0)).replace(QLatin1Char('@'), QLatin1Char('%'));
}

QString shortTitle(int channel, QString title)
{
    // Titles longer than 10 characters switch to the short channel name, but only for channels 0
    // to 256. Channel -1 keeps "Select Channel".
    if (title.size() > kShortTitleWidth && channel >= 0 && channel <= kLastChannel)
        title = CHANNEL_NAME_SHORT.at(channel);
    // Every '|' becomes the same run of spaces, sized from the length that still includes the '|'.
    // For example, "A|B" has length 3, so each '|' becomes 7 spaces. The gap is always at least
    // one space.
    const int gap = qMax(1, kShortTitleWidth - int(title.size()));
    title.replace(QLatin1Char('|'), QString(gap, QLatin1Char(' ')));
    title.replace(QChar(0x00B0), QLatin1Char('%'));
    // leftJustified pads to 10 characters but never truncates, so a longer title stays longer.
    return title.leftJustified(kShortTitleWidth, QLatin1Char(' ')).toUpper();
}

} // namespace

ChannelConfig &DataStore::GetChannelConfig(int channel)
{
    auto it = m_channels.find(channel);
    if (it == m_channels.end())
        it = m_channels.insert(channel, initialRecord(channel));
    return it.value();
}

// Returns a copy. Out-of-range channels get a temporary default that is never inserted, so reading
// arbitrary numbers does not grow m_channels.
ChannelConfig DataStore::recordForReading(int channel)
{
    if (channel >= kFirstChannel && channel <= kLastChannel)
        return GetChannelConfig(channel);
    const auto it = m_channels.constFind(channel);
    return it == m_channels.constEnd() ? initialRecord(channel) : it.value();
}

void DataStore::SetChannelData(int channel, double value, QString text, unsigned char format,
                               unsigned char node)
{
    QMutexLocker lock(&m_channelLock);
    ChannelConfig &record = GetChannelConfig(channel);
    record.data = value;
    record.text = text;
    record.format = format;
    record.node = node;
    // The wall-clock time feeds GetChannelTimestamp. The monotonic time alone decides ageing.
    record.timestamp = Clock::current().wallMs();
    record.storedMonotonicMs = Clock::current().monotonicMs();

    Backend::CellData update;
    update.channel = channel;
    update.dataString = std::move(text);
    update.dataVal = value;
    // Receivers run here, under the lock, and may read the store again.
    emit DataUpdate(update);
}

double DataStore::GetChannelData(int channel)
{
    QMutexLocker lock(&m_channelLock);
    return recordForReading(channel).data;
}

QString DataStore::GetChannelText(int channel)
{
    QMutexLocker lock(&m_channelLock);
    const ChannelConfig record = recordForReading(channel);
    return hasAged(record) ? kNoValueText : record.text;
}

unsigned char DataStore::GetChannelFormat(int channel)
{
    QMutexLocker lock(&m_channelLock);
    return recordForReading(channel).format;
}

unsigned char DataStore::GetChannelNode(int channel)
{
    QMutexLocker lock(&m_channelLock);
    return recordForReading(channel).node;
}

qint64 DataStore::GetChannelTimestamp(int channel)
{
    QMutexLocker lock(&m_channelLock);
    return recordForReading(channel).timestamp;
}

bool DataStore::HasChannelDataAged(int channel)
{
    QMutexLocker lock(&m_channelLock);
    return hasAged(recordForReading(channel));
}

void DataStore::SetChannelTitle(int channel, QString title)
{
    QMutexLocker lock(&m_channelLock);
    GetChannelConfig(channel).title = title;
    // The raw title is stored, and the signal carries the display form.
    emit TitleUpdate(channel, displayTitle(std::move(title)));
}

QString DataStore::GetChannelTitle(int channel, bool shortForm)
{
    QMutexLocker lock(&m_channelLock);
    QString title = recordForReading(channel).title;
    return shortForm ? shortTitle(channel, std::move(title)) : displayTitle(std::move(title));
}
