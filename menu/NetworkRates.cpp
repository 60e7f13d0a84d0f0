#include "menu/NetworkRates.h"

#include "data/Seams.h"
#include "network/NetworkUtils.h"

#include <QDebug>
#include <QFile>

#include <numeric>
#include <utility>

namespace NetworkRates {

namespace {

// The page refreshes every 500 ms: a difference per reading is half a second's worth.
constexpr double kReadingsPerSecond = 2.0;
constexpr qint64 kPauseMs = 2000;
constexpr int kWindow = 10;

// The page reads six counters twice a second: an unreadable folder is told once per
// opening of the page, not at every reading.
bool &unreadableToldThisOpening()
{
    static bool told = false;
    return told;
}

} // namespace

void pageOpened()
{
    unreadableToldThisOpening() = false;
}

QString statisticsFolder()
{
    static const QString interfaceFolder = QStringLiteral("/sys/class/net/")
        + QString::fromStdString(NetworkUtils::GetInternalInterfaceName())
        + QStringLiteral("/statistics");
    return SystemPaths::get("ZELVO_NET_STATISTICS_DIR", interfaceFolder);
}

quint64 readStat(const QString &name)
{
    QFile file(statisticsFolder() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (!std::exchange(unreadableToldThisOpening(), true))
            qWarning() << "Failed to open:" << file.fileName() << file.errorString();
        return 0;
    }
    // A counter file holds one decimal number; more than that is no counter.
    bool ok = false;
    const quint64 value = file.read(64).trimmed().toULongLong(&ok);
    return ok ? value : 0;
}

double movingAverage(double value, QList<double> &samples, qint64 &lastTime, int window)
{
    const qint64 now = Clock::current().wallMs();
    if (lastTime == 0 || now - lastTime > kPauseMs) {
        samples.clear();
        lastTime = now;
        return 0;
    }
    lastTime = now;
    samples.append(value);
    while (samples.size() > window)
        samples.removeFirst();
    return std::accumulate(samples.cbegin(), samples.cend(), 0.0) / double(samples.size());
}

CounterRate::CounterRate(QString counter, double divisor, QString unit)
    : m_counter(std::move(counter))
    , m_divisor(divisor)
    , m_unit(std::move(unit))
{
}

QString CounterRate::next()
{
    const quint64 count = readStat(m_counter);
    if (m_previous == 0) {
        m_previous = count;
        // Bytes show a bare 0 while their counter has not counted (the first reading, and
        // every reading of a counter that reads 0), packets a zero in their own notation.
        return m_divisor > 1 ? QStringLiteral("0 %1").arg(m_unit)
                             : QStringLiteral("%1 %2").arg(0.0, 0, 'f', 1).arg(m_unit);
    }
    if (count < m_previous) {
        // The counter went back (interface reset, wrap): no rate for this reading, and
        // the smoothing starts over rather than average in a bogus difference.
        m_previous = count;
        m_samples.clear();
        return QStringLiteral("%1 %2").arg(0.0, 0, 'f', 1).arg(m_unit);
    }
    const double difference = double(count - m_previous);
    m_previous = count;
    const double rate = movingAverage(difference / m_divisor * kReadingsPerSecond, m_samples,
                                      m_lastTime, kWindow);
    return QStringLiteral("%1 %2").arg(rate, 0, 'f', 1).arg(m_unit);
}

ErrorShare::ErrorShare(QString errors, QString packets)
    : m_errors(std::move(errors))
    , m_packets(std::move(packets))
{
}

QString ErrorShare::next()
{
    const quint64 errors = readStat(m_errors);
    const quint64 packets = readStat(m_packets);
    if (m_previousPackets == 0 || m_previousErrors == 0) {
        m_previousErrors = errors;
        m_previousPackets = packets;
        return QStringLiteral("0.00 %");
    }
    const double newErrors = errors >= m_previousErrors ? double(errors - m_previousErrors) : 0.0;
    double share = 0;
    if (packets > m_previousPackets)
        share = newErrors * 100.0 / (double(packets - m_previousPackets) + newErrors);
    m_previousErrors = errors;
    m_previousPackets = packets;
    const double shown = movingAverage(share, m_samples, m_lastTime, kWindow);
    return QStringLiteral("%1 %").arg(shown, 0, 'f', 2);
}

} // namespace NetworkRates
