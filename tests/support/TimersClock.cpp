/*
 * Installs itself as the clock while alive, and installs null when destroyed.
 */
#include "tests/support/TimersClock.h"

TimersClock::TimersClock(const FakeTimers &timers)
    : m_timers(timers)
{
    Clock::install(this);
}

TimersClock::~TimersClock() { Clock::install(nullptr); }
