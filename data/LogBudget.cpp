#include "data/LogBudget.h"

#include "data/Seams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

namespace {

void warn(const QString &summary)
{
    qWarning().noquote() << summary;
}

} // namespace

LogBudget::LogBudget(double linesPerSecond, int burst, qint64 reportPeriodMs, QString what,
                     Reporter reporter)
    : m_linesPerMs(linesPerSecond / 1000)
    , m_burst(burst)
    , m_reportPeriodMs(reportPeriodMs)
    , m_what(std::move(what))
    , m_reporter(reporter ? std::move(reporter) : Reporter(warn))
    , m_tokens(burst)
{
}

bool LogBudget::take()
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = Clock::current().monotonicMs();
    if (m_started && now > m_refilledMs)
        m_tokens = std::min(m_burst, m_tokens + double(now - m_refilledMs) * m_linesPerMs);
    m_started = true;
    m_refilledMs = now;
    if (m_tokens >= 1) {
        m_tokens -= 1;
        return true;
    }
    if (m_leftOut++ == 0)
        m_firstLeftOutMs = now;
    if (!m_timerArmed) {
        // The summary comes even when the flood stops and nothing else is logged. The
        // timer starts on the GUI thread, whichever thread logs.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            m_timerArmed = true;
            QMetaObject::invokeMethod(
                app,
                [this, app] {
                    QTimer::singleShot(m_reportPeriodMs, app, [this] {
                        {
                            QMutexLocker lock(&m_mutex);
                            m_timerArmed = false;
                        }
                        report();
                    });
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

QString LogBudget::summaryLocked()
{
    const int leftOut = m_leftOut;
    m_leftOut = 0;
    if (leftOut == 0)
        return {};
    return QStringLiteral("%1 %2 left out of the log in the last %3 s.")
        .arg(leftOut)
        .arg(m_what)
        .arg(m_reportPeriodMs / 1000);
}

QString LogBudget::dueSummary()
{
    QMutexLocker lock(&m_mutex);
    if (m_leftOut == 0 || Clock::current().monotonicMs() - m_firstLeftOutMs < m_reportPeriodMs)
        return {};
    return summaryLocked();
}

void LogBudget::report()
{
    QString summary;
    {
        QMutexLocker lock(&m_mutex);
        summary = summaryLocked();
    }
    if (!summary.isEmpty())
        m_reporter(summary);
}

int LogBudget::leftOut() const
{
    QMutexLocker lock(&m_mutex);
    return m_leftOut;
}

void LogBudget::reset()
{
    QMutexLocker lock(&m_mutex);
    m_tokens = m_burst;
    m_started = false;
    m_leftOut = 0;
    m_timerArmed = false;
}

LogBudget &LogBudget::datagrams()
{
    static LogBudget budget(0.1, 10, 60000,
                            QStringLiteral("warnings about display-network datagrams"));
    return budget;
}

LogOncePerKey::LogOncePerKey(qint64 periodMs, int maxKeys)
    : m_periodMs(periodMs)
    , m_maxKeys(maxKeys)
{
}

bool LogOncePerKey::take(const QString &key)
{
    const qint64 now = Clock::current().monotonicMs();
    const auto found = m_lastMs.constFind(key);
    if (found != m_lastMs.cend() && now - found.value() < m_periodMs)
        return false;
    if (found == m_lastMs.cend() && m_lastMs.size() >= m_maxKeys) {
        m_lastMs.removeIf([&](const auto &entry) { return now - entry.value() >= m_periodMs; });
        // Every key still within its period: the newcomer is not remembered, and the
        // log writer's own budget bounds what it adds.
        if (m_lastMs.size() >= m_maxKeys)
            return true;
    }
    m_lastMs.insert(key, now);
    return true;
}
