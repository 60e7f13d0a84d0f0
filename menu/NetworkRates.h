#pragma once

// The traffic rates of the display's network interface, read from the kernel's
// interface counters each time the network page refreshes its data rows (every
// 500 ms) and smoothed over the last ten readings.

#include <QList>
#include <QString>

namespace NetworkRates {

// The folder of the interface's counters: $ZELVO_NET_STATISTICS_DIR, else
// "/sys/class/net/<interface>/statistics" of the interface on the display subnet, chosen
// once per run.
[[nodiscard]] QString statisticsFolder();

// The network page has been opened: the next unreadable counter is logged again.
void pageOpened();

// One counter of the folder; 0 when it cannot be read or is not a number. Of the
// counters that cannot be opened, only the first after pageOpened() is logged.
[[nodiscard]] quint64 readStat(const QString &name);

// The mean of the last `window` values. The first value, and the first after a pause of
// more than 2 s, only starts the series and gives 0.
double movingAverage(double value, QList<double> &samples, qint64 &lastTime, int window);

// A byte or packet rate: one counter, shown per second.
class CounterRate
{
public:
    // divisor: 1024 for kilobytes, 1 for packets; unit follows the number ("KB/s").
    CounterRate(QString counter, double divisor, QString unit);
    [[nodiscard]] QString next();

private:
    QString m_counter;
    double m_divisor;
    QString m_unit;
    quint64 m_previous = 0;
    QList<double> m_samples;
    qint64 m_lastTime = 0;
};

// The share of errors among the packets and errors since the last reading, in percent.
class ErrorShare
{
public:
    ErrorShare(QString errors, QString packets);
    [[nodiscard]] QString next();

private:
    QString m_errors;
    QString m_packets;
    quint64 m_previousErrors = 0;
    quint64 m_previousPackets = 0;
    QList<double> m_samples;
    qint64 m_lastTime = 0;
};

} // namespace NetworkRates
