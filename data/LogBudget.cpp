#include "data/LogBudget.h"

#include "data/Seams.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

LogBudget::LogBudget(int linesPerSecond, qint64 reportPeriodMs, QString what)
    : m_linesPerSecond(linesPerSecond)
    , m_reportPeriodMs(reportPeriodMs)
    , m_what(std::move(what))
{
}

bool LogBudget::take()
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = Clock::current().monotonicMs();
    if (!m_windowOpen || now - m_windowStartMs >= 1000 || now < m_windowStartMs) {
        m_windowOpen = true;
        m_windowStartMs = now;
        m_linesInWindow = 0;
    }
    if (m_linesInWindow < m_linesPerSecond) {
        ++m_linesInWindow;
        return true;
    }
    ++m_leftOut;
    if (!m_reportPending) {
        // The report is a log line itself: at most one per period.
        m_reportPending = true;
        if (QCoreApplication *app = QCoreApplication::instance())
            QTimer::singleShot(m_reportPeriodMs, app, [this] { report(); });
    }
    return false;
}

void LogBudget::report()
{
    int leftOut = 0;
    {
        QMutexLocker lock(&m_mutex);
        leftOut = m_leftOut;
        m_leftOut = 0;
        m_reportPending = false;
    }
    if (leftOut > 0)
        qWarning().noquote() << QStringLiteral("%1 %2 left out of the log in the last %3 s.")
                                    .arg(leftOut)
                                    .arg(m_what)
                                    .arg(m_reportPeriodMs / 1000);
}

int LogBudget::leftOut() const
{
    QMutexLocker lock(&m_mutex);
    return m_leftOut;
}

void LogBudget::reset()
{
    QMutexLocker lock(&m_mutex);
    m_windowOpen = false;
    m_linesInWindow = 0;
    m_leftOut = 0;
    m_reportPending = false;
}

LogBudget &LogBudget::datagrams()
{
    static LogBudget budget(10, 60000, QStringLiteral("warnings about display-network datagrams"));
    return budget;
}
