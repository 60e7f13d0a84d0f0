#include "graphs/GraphDataStore.h"

#include "app/SingleShotTimer.h"
#include "data/DataStore.h"
#include "data/SafeSave.h"
#include "graphs/GraphHistoryFile.h"

#include <QFile>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

const QString GraphDataStore::cFileName = DataFiles::cGraphHistory;

namespace {

// Channels that are angles are averaged on the circle and folded into their range.
const QSet<int> kAngles180 { 81, 82, 83, 89, 90, 11, 52, 155, 158 }; // -180 to < 180
const QSet<int> kAngles360 { 73, 74, 105, 109, 132 }; // 0 to < 360

// Channels whose values are not worth a history (counters, times, the position).
const QSet<int> kExcludedChannels { 117, 118, 129, 205, 207, 220, 221, 251, 252, 256 };

// How many samples of the next shorter span make one sample of each longer span.
constexpr std::array<int, 6> kSourceSamples { 0, 3, 4, 12, 2, 7 };

constexpr double kValueLimit = 65535.0;
constexpr double kShortestVector = 1e-12;

bool isAngle(int channel)
{
    return kAngles180.contains(channel) || kAngles360.contains(channel);
}

// Running sums of one channel: sines and cosines for an angle, sum and count otherwise.
void accumulate(QMap<int, double> &sinOrSum, QMap<int, double> &cosOrCount, int channel,
                double value)
{
    if (isAngle(channel)) {
        const double radians = qDegreesToRadians(value);
        sinOrSum[channel] += std::sin(radians);
        cosOrCount[channel] += std::cos(radians);
    } else {
        sinOrSum[channel] += value;
        cosOrCount[channel] += 1;
    }
}

double average(int channel, double sinOrSum, double cosOrCount)
{
    if (!isAngle(channel))
        return sinOrSum / cosOrCount;
    double degrees = qRadiansToDegrees(std::atan2(sinOrSum, cosOrCount));
    if (std::hypot(sinOrSum, cosOrCount) < kShortestVector)
        degrees = 0;
    if (kAngles180.contains(channel))
        return std::fmod(degrees + 180, 360) - 180;
    return std::fmod(degrees + 360, 360);
}

GraphSample sampleFromSums(const QMap<int, double> &sinOrSum, const QMap<int, double> &cosOrCount)
{
    GraphSample sample(sinOrSum.size());
    for (auto it = sinOrSum.cbegin(); it != sinOrSum.cend(); ++it)
        sample.append(it.key(), average(it.key(), it.value(), cosOrCount.value(it.key())));
    return sample;
}

} // namespace

GraphDataStore::GraphDataStore(DataStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_history[0].excludedChannels = kExcludedChannels;
    for (size_t i = 0; i < cSpans.size(); ++i) {
        const GraphPeriod period = cSpans[i];
        SingleShotTimer *timer = SingleShotTimer::create(this);
        timer->setRepeating(true);
        timer->setInterval(int(qint64(period) * 1000 / cSamplesPerSpan));
        connect(timer, &SingleShotTimer::timeout, this, [this, period] {
            handleTimer(period);
            // The save holds the week sample just closed.
            if (period == PERIOD_WEEK)
                saveData();
        });
        timer->start();
        m_history[i].timer = timer;
    }
}

GraphDataStore::~GraphDataStore() = default;

int GraphDataStore::spanIndex(GraphPeriod period)
{
    const auto it = std::find(cSpans.begin(), cSpans.end(), period);
    return it == cSpans.end() ? 0 : int(it - cSpans.begin());
}

QList<QPointF> GraphDataStore::getGraph(GraphPeriod period, int channel) const
{
    const QList<GraphSample> &samples = m_history[size_t(spanIndex(period))].samples;
    const qsizetype n = samples.size();
    QList<QPointF> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        points.append(
            QPointF(double(i - n + cSamplesPerSpan), samples[i].value(channel).value_or(qQNaN())));
    }
    return points;
}

QList<QVariantMap> GraphDataStore::pointList(int spanIndex, int channel) const
{
    const QList<GraphSample> &samples = m_history[size_t(spanIndex)].samples;
    const qsizetype n = samples.size();
    QList<QVariantMap> points;
    points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const std::optional<double> value = samples[i].value(channel);
        points.append(QVariantMap {
            { QStringLiteral("x"), QVariant::fromValue(qint64(i - n + cSamplesPerSpan)) },
            { QStringLiteral("y"),
              value ? QVariant(*value)
                    : QVariant::fromValue(std::numeric_limits<float>::quiet_NaN()) },
        });
    }
    return points;
}

void GraphDataStore::handleData(Backend::CellData data)
{
    const double value = data.dataVal;
    // Not below the limit also catches NaN; an infinite value would poison the average.
    if (!(value < kValueLimit) || !std::isfinite(value))
        return;
    if (m_history[0].excludedChannels.contains(data.channel))
        return;
    accumulate(sinOrSum, cosOrCount, data.channel, value);
}

void GraphDataStore::appendSample(PeriodHistory &history, GraphSample sample)
{
    history.samples.append(std::move(sample));
    if (history.samples.size() > cSamplesPerSpan)
        history.samples.removeFirst();
}

void GraphDataStore::handleTimer(GraphPeriod period)
{
    const int index = spanIndex(period);
    PeriodHistory &history = m_history[size_t(index)];
    if (index == 0) {
        appendSample(history, sampleFromSums(sinOrSum, cosOrCount));
        sinOrSum.clear();
        cosOrCount.clear();
        return;
    }

    // Each longer span averages whatever the next shorter one holds at its own tick.
    const QList<GraphSample> &source = m_history[size_t(index - 1)].samples;
    const qsizetype first = std::max<qsizetype>(0, source.size() - kSourceSamples[size_t(index)]);
    QMap<int, double> sums;
    QMap<int, double> counts;
    for (qsizetype i = first; i < source.size(); ++i) {
        for (const GraphSample::Entry &entry : source[i].entries()) {
            if (!history.excludedChannels.contains(entry.channel))
                accumulate(sums, counts, entry.channel, entry.value);
        }
    }
    appendSample(history, sampleFromSums(sums, counts));
}

void GraphDataStore::checkForGraph(QList<Backend::Cell> cells)
{
    for (const Backend::Cell &cell : cells)
        checkForGraph(cell);
}

void GraphDataStore::checkForGraph(Backend::Cell cell)
{
    if (cell.type != Backend::GRAPH || cell.channel.isEmpty())
        return;
    const int channel = cell.channel.first().toInt();
    emit dataForGraph(channel, int(cell.graphperiod),
                      pointList(spanIndex(cell.graphperiod), channel));
}

void GraphDataStore::saveData()
{
    if (!m_loaded)
        return;
    GraphHistoryFile::Spans spans;
    for (size_t i = 0; i < cSpans.size(); ++i)
        spans[i] = m_history[i].samples;
    // Stamped with the time of the save, also when the network sent its time only long
    // before: the next start counts the time the display was off from this stamp.
    const QByteArray bytes = GraphHistoryFile::write(m_store->GetTimestampEpochNow(), spans);

    switch (SafeSave::write(cFileName, bytes)) {
    case SafeSave::Result::Ok:
        break;
    case SafeSave::Result::OpenFailed:
        qWarning("Failed to open temp graph data file for writing");
        break;
    case SafeSave::Result::WriteFailed:
        qWarning("Failed to write temp graph data file");
        break;
    case SafeSave::Result::CommitFailed:
        qWarning("Failed to rename temp file to final destination");
        break;
    }
}

void GraphDataStore::loadOldData(qint64 epoch)
{
    // From now on the saved history is in memory, so a save no longer loses it.
    m_loaded = true;

    QFile file(cFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Failed to open graph data file for reading");
        return;
    }
    const QByteArray bytes = file.read(GraphHistoryFile::cMaxFileSize + 1);
    file.close();

    QString error;
    const std::optional<GraphHistoryFile::Content> content = GraphHistoryFile::read(bytes, &error);
    if (!content) {
        qWarning().noquote() << "GraphDataStore:: Graph data file damaged (" + error
                + "), history emptied";
        // Kept before the first save replaces it, as the configuration files are.
        if (SafeSave::keepRejected(cFileName))
            qWarning().noquote() << "GraphDataStore:: Kept the damaged graph data file as"
                                 << cFileName + QStringLiteral(".rejected");
        for (PeriodHistory &history : m_history)
            history.samples.clear();
    } else {
        const qint64 gap = epoch - content->epoch;
        for (size_t i = 0; i < cSpans.size(); ++i) {
            PeriodHistory &history = m_history[i];
            history.samples = content->spans[i];
            const qint64 spanMs = qint64(cSpans[i]) * 1000;
            if (gap >= spanMs) {
                // Every saved sample is older than the span itself.
                history.samples.clear();
                continue;
            }
            // The time the display was off shows as empty samples, one per interval.
            const qint64 interval = spanMs / cSamplesPerSpan;
            const qint64 firstPad = content->epoch + interval / 2;
            const qint64 pads = firstPad < epoch ? (epoch - firstPad + interval - 1) / interval : 0;
            for (qint64 p = 0; p < std::min<qint64>(pads, cSamplesPerSpan); ++p)
                appendSample(history, GraphSample());
        }
    }

    checkForGraph(m_store->GetCellDefinitions(m_store->GetActivePage(false)));
}
