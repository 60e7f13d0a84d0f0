#include "data/LastingCondition.h"

#include "data/Seams.h"

#include <QDebug>

LastingCondition::LastingCondition(QString endedLine, qint64 reminderMs)
    : m_endedLine(std::move(endedLine))
    , m_reminderMs(reminderMs)
{
}

bool LastingCondition::holds()
{
    const qint64 now = Clock::current().monotonicMs();
    if (m_active && now - m_loggedMs < m_reminderMs)
        return false;
    m_active = true;
    m_loggedMs = now;
    return true;
}

void LastingCondition::cleared()
{
    if (!m_active)
        return;
    m_active = false;
    qInfo().noquote() << m_endedLine;
}
