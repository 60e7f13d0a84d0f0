/*
 * Each fake installs itself in its constructor and clears the installation with nullptr in its
 * destructor; the recording fakes keep every call so tests can check them.
 */
#include "tests/support/Fakes.h"

FakeClock::FakeClock(qint64 wallMs, qint64 monotonicMs)
    : m_wall(wallMs), m_monotonic(monotonicMs)
{
    Clock::install(this);
}

FakeClock::~FakeClock() { Clock::install(nullptr); }

bool FakeClock::setWallMs(qint64 epochMs)
{
    // The call is recorded even when failSetting makes it fail.
    setCalls << epochMs;
    if (failSetting)
        return false;
    m_wall = epochMs;
    return true;
}

void FakeClock::advance(qint64 ms)
{
    m_wall += ms;
    m_monotonic += ms;
}

RecordingCommandRunner::RecordingCommandRunner() { CommandRunner::install(this); }
RecordingCommandRunner::~RecordingCommandRunner() { CommandRunner::install(nullptr); }

// The timeout is ignored, and every call returns the same preset reply.
CommandRunner::Result RecordingCommandRunner::run(const QString &program, const QStringList &args,
                                                  int)
{
    calls << Call { program, args };
    return reply;
}

RecordingLifecycle::RecordingLifecycle() { AppLifecycle::install(this); }
RecordingLifecycle::~RecordingLifecycle() { AppLifecycle::install(nullptr); }

CountingSync::CountingSync() { DiskSync::install(this); }
CountingSync::~CountingSync() { DiskSync::install(nullptr); }
