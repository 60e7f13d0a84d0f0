#pragma once

// Fakes of the machine seams. Each installs itself for its lifetime and restores the
// real implementation when it goes out of scope.

#include "data/Seams.h"

#include <QList>
#include <QMutex>

#include <atomic>

class FakeClock final : public Clock
{
public:
    explicit FakeClock(qint64 wallMs = 1700000000000, qint64 monotonicMs = 1000);
    ~FakeClock() override;

    qint64 wallMs() const override { return m_wall; }
    qint64 monotonicMs() const override { return m_monotonic; }
    bool setWallMs(qint64 epochMs) override;

    // Moves both clocks forward.
    void advance(qint64 ms);
    // Steps only the wall clock, as setting the system time does.
    void setWall(qint64 ms) { m_wall = ms; }

    bool failSetting = false;
    QList<qint64> setCalls;

private:
    std::atomic<qint64> m_wall;
    std::atomic<qint64> m_monotonic;
};

class RecordingCommandRunner final : public CommandRunner
{
public:
    struct Call
    {
        QString program;
        QStringList args;
    };

    RecordingCommandRunner();
    ~RecordingCommandRunner() override;
    Result run(const QString &program, const QStringList &args, int timeoutMs) override;

    QList<Call> calls;
    Result reply { true, true, 0, {} };
};

class RecordingLifecycle final : public AppLifecycle
{
public:
    RecordingLifecycle();
    ~RecordingLifecycle() override;
    void quit() override { ++quitCount; }
    void exit(int code) override { exitCodes << code; }

    int quitCount = 0;
    QList<int> exitCodes;
};

class CountingSync final : public DiskSync
{
public:
    CountingSync();
    ~CountingSync() override;
    void syncAll() override { ++count; }

    std::atomic<int> count { 0 };
};
