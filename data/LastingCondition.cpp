#include "data/LastingCondition.h"

#include "data/Logger.h"
#include "data/Seams.h"

#include <QDebug>

LastingCondition::LastingCondition(QString endedLine, qint64 reminderMs)
    : m_endedLine(std::move(endedLine))
    , m_reminderMs(reminderMs)
{
}

void LastingCondition::holds(const std::function<void()> &logLine)
{
    const qint64 now = Clock::current().monotonicMs();
    if (m_logged && now - m_loggedMs < m_reminderMs)
        return;
    const LogReceipt receipt;
    logLine();
    if (!receipt.written())
        return;
    m_logged = true;
    m_loggedMs = now;
}

void LastingCondition::cleared()
{
    if (!m_logged)
        return;
    const LogReceipt receipt;
    qInfo().noquote() << m_endedLine;
    // Left out: the end is told at the next poll that finds the condition over.
    m_logged = !receipt.written();
}
