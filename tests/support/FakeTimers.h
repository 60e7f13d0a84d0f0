#pragma once

#include "app/SingleShotTimer.h"

#include <QList>

// Timers on a fake clock: while installed, every SingleShotTimer runs only when a test
// advances the clock, so seconds of key holding take no time and fire in exact order.
class FakeTimers final : public SingleShotTimerFactory
{
public:
    FakeTimers();
    ~FakeTimers() override;
    FakeTimers(const FakeTimers &) = delete;
    FakeTimers &operator=(const FakeTimers &) = delete;

    SingleShotTimer *create(QObject *parent) override;

    // Moves the clock ms forward, firing every timer that falls due on the way in the
    // order of its deadline (timers started by a handler and repeating timers included;
    // of two timers due at once, the one started or re-armed first). Posted events are
    // delivered before each timer and at the end, as the event loop would.
    void advance(qint64 ms);
    [[nodiscard]] qint64 now() const { return m_now; }

private:
    class Timer;
    friend class Timer;

    QList<Timer *> m_timers;
    qint64 m_now = 0;
    quint64 m_starts = 0;
};
