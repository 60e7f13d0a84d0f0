#pragma once

#include "data/Seams.h"
#include "tests/support/FakeTimers.h"

// Wall and monotonic clocks that read the time of fake timers, installed while it lives:
// a handler that a timer runs sees the very moment the timer was due.
class TimersClock final : public Clock
{
public:
    explicit TimersClock(const FakeTimers &timers);
    ~TimersClock() override;
    TimersClock(const TimersClock &) = delete;
    TimersClock &operator=(const TimersClock &) = delete;

    [[nodiscard]] qint64 wallMs() const override { return cWallStart + m_timers.now(); }
    [[nodiscard]] qint64 monotonicMs() const override { return cMonotonicStart + m_timers.now(); }
    // The machine's clock is never set.
    bool setWallMs(qint64) override { return false; }

    static constexpr qint64 cWallStart = 1'600'000'000'000;
    static constexpr qint64 cMonotonicStart = 1000;

private:
    const FakeTimers &m_timers;
};
