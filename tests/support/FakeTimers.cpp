/*
 * Timers that run on a fake clock instead of the event loop. Each Timer registers itself with the
 * factory, start sets its deadline from m_now along with a start number, and advance fires due
 * timers one at a time, earliest deadline first and earliest start first on ties. When the factory
 * is destroyed it detaches every remaining timer, so those timers stay inactive from then on.
 */
#include "tests/support/FakeTimers.h"

#include <QCoreApplication>

class FakeTimers::Timer final : public SingleShotTimer
{
public:
    Timer(FakeTimers *clock, QObject *parent)
        : SingleShotTimer(parent)
        , m_clock(clock)
    {
        m_clock->m_timers << this;
    }
    ~Timer() override
    {
        // After the factory is gone, m_clock is null and the list no longer exists.
        if (m_clock)
            m_clock->m_timers.removeOne(this);
    }

    void start(int ms) override
    {
        m_interval = ms;
        // A timer started after the factory is gone never becomes active.
        m_active = m_clock != nullptr;
        if (m_clock) {
            m_deadline = m_clock->m_now + ms;
            // The start number breaks ties between equal deadlines.
            m_order = ++m_clock->m_starts;
        }
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    void setInterval(int ms) override { m_interval = ms; }
    void setRepeating(bool repeating) override { m_repeating = repeating; }

    FakeTimers *m_clock;
    bool m_active = false;
    bool m_repeating = false;
    int m_interval = 0;
    qint64 m_deadline = 0;
    quint64 m_order = 0;
};

FakeTimers::FakeTimers()
{
    SingleShotTimerFactory::install(this);
}

FakeTimers::~FakeTimers()
{
    SingleShotTimerFactory::install(nullptr);
    for (Timer *timer : std::as_const(m_timers)) {
        timer->m_clock = nullptr;
        timer->m_active = false;
    }
}

SingleShotTimer *FakeTimers::create(QObject *parent)
{
    return new Timer(this, parent);
}

void FakeTimers::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        // As the event loop does, what was posted so far is delivered before the next
        // timer fires (QSettings writes itself back so, for one).
        QCoreApplication::sendPostedEvents();
        Timer *next = nullptr;
        // All timers are scanned again on every round, because a handler may start, stop or delete
        // timers.
        for (Timer *timer : std::as_const(m_timers)) {
            if (!timer->m_active || timer->m_deadline > target)
                continue;
            if (!next || timer->m_deadline < next->m_deadline
                || (timer->m_deadline == next->m_deadline && timer->m_order < next->m_order))
                next = timer;
        }
        if (!next)
            break;
        // The clock is set to the deadline first, so a handler that starts a timer counts from the
        // moment of firing.
        m_now = next->m_deadline;
        if (next->m_repeating) {
            // A repeating timer moves forward at least 1 ms, so an interval of 0 cannot fire again
            // and again at one instant.
            next->m_deadline += qMax(1, next->m_interval);
            next->m_order = ++m_starts;
        } else {
            next->m_active = false;
        }
        emit next->timeout();
    }
    // Once nothing is due before the target, the clock ends exactly at the target.
    m_now = target;
}
