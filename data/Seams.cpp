/*
 * Each machine-facing seam (clock, external commands, the application's end, disk sync) is reached
 * through a static current() that returns a fake installed by install() or, when none is, a real
 * implementation held in a function-local slot. The real ones call the system directly:
 * std::chrono clocks, settimeofday, QProcess, QCoreApplication::quit/exit and sync. Home and
 * SystemPaths read environment variables, an empty one counting as unset. endBecause keeps the
 * first end asked on the lifecycle in use and repeats it on every later call.
 */
#include "data/Seams.h"

#include "data/Logger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kDefaultHome = QStringLiteral("/opt/Zelvo");

class SystemClock final : public Clock
{
public:
    qint64 wallMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    qint64 monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    bool setWallMs(qint64 epochMs) override
    {
        timeval tv {};
        // Whole seconds only: 1500 ms sets the clock to second 1 and drops the half second, since
        // tv_usec stays 0.
        tv.tv_sec = static_cast<time_t>(epochMs / 1000);
        tv.tv_usec = 0;
        // settimeofday needs the privilege to set the clock; without it this returns false.
        return settimeofday(&tv, nullptr) == 0;
    }
};

class ProcessRunner final : public CommandRunner
{
public:
    Result run(const QString &program, const QStringList &args, int timeoutMs) override
    {
        Result result;
        QProcess process;
        process.start(program, args, QIODevice::ReadWrite);
        // Starting and finishing each wait up to timeoutMs, so one call can block for about twice
        // timeoutMs.
        result.started = process.waitForStarted(timeoutMs);
        if (!result.started)
            return result;
        result.finished = process.waitForFinished(timeoutMs);
        // On a timeout the result has started true, finished false, exitCode -1 and no output; the
        // process is killed and reaped for at most a second more.
        if (!result.finished) {
            process.kill();
            process.waitForFinished(1000);
            return result;
        }
        result.exitCode = process.exitCode();
        // Read only after the process has finished.
        result.output = process.readAll();
        return result;
    }
};

class ApplicationLifecycle final : public AppLifecycle
{
public:
    void quit() override
    {
        beginShutDown();
        onceTheLoopRuns([] { QCoreApplication::quit(); });
    }
    void exit(int code) override
    {
        beginShutDown();
        onceTheLoopRuns([code] { QCoreApplication::exit(code); });
    }

private:
    // Qt drops an end asked before the event loop runs, and start-up delivers pending
    // events before it (a main window that failed to load asks for its end so): such an
    // end is asked again from the loop.
    static void onceTheLoopRuns(const std::function<void()> &end)
    {
        // A loop level above zero means an event loop is running in this thread, so the end takes
        // effect now.
        if (QThread::currentThread()->loopLevel() > 0) {
            end();
            return;
        }
        // The queued call runs once the loop processes events and checks again; without an
        // application object nothing is queued.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [end] { onceTheLoopRuns(end); }, Qt::QueuedConnection);
    }
};

class SystemDiskSync final : public DiskSync
{
public:
    void syncAll() override { ::sync(); }
};

template<typename Seam, typename Real> class SeamSlot
{
public:
    Seam &get()
    {
        // Acquire pairs with install()'s release, so a fake fully built before install() is seen
        // whole by another thread.
        Seam *installed = m_installed.load(std::memory_order_acquire);
        return installed ? *installed : m_real;
    }
    void install(Seam *seam) { m_installed.store(seam, std::memory_order_release); }

private:
    Real m_real;
    std::atomic<Seam *> m_installed { nullptr };
};

SeamSlot<Clock, SystemClock> &clockSlot()
{
    // Built on first use, not at static initialization, so current() works even from other files'
    // static initializers.
    static SeamSlot<Clock, SystemClock> slot;
    return slot;
}
SeamSlot<CommandRunner, ProcessRunner> &runnerSlot()
{
    static SeamSlot<CommandRunner, ProcessRunner> slot;
    return slot;
}
SeamSlot<AppLifecycle, ApplicationLifecycle> &lifecycleSlot()
{
    static SeamSlot<AppLifecycle, ApplicationLifecycle> slot;
    return slot;
}
SeamSlot<DiskSync, SystemDiskSync> &syncSlot()
{
    static SeamSlot<DiskSync, SystemDiskSync> slot;
    return slot;
}

} // namespace

QString Home::root()
{
    // An empty ZELVO_HOME counts as unset.
    const QString configured = qEnvironmentVariable("ZELVO_HOME");
    return configured.isEmpty() ? kDefaultHome : configured;
}

QString Home::resolve(const QString &path)
{
    if (path == kDefaultHome)
        return root();
    // With ZELVO_HOME=/tmp/z, "/opt/Zelvo/logs" becomes "/tmp/z/logs"; the slash keeps
    // "/opt/Zelvox" unchanged.
    if (path.startsWith(kDefaultHome + QLatin1Char('/')))
        return root() + path.mid(kDefaultHome.size());
    return path;
}

QString SystemPaths::get(const char *envName, const QString &fallback)
{
    const QString configured = qEnvironmentVariable(envName);
    return configured.isEmpty() ? fallback : configured;
}

Clock &Clock::current()
{
    return clockSlot().get();
}
void Clock::install(Clock *clock)
{
    clockSlot().install(clock);
}

CommandRunner &CommandRunner::current()
{
    return runnerSlot().get();
}
void CommandRunner::install(CommandRunner *runner)
{
    runnerSlot().install(runner);
}

AppLifecycle &AppLifecycle::current()
{
    return lifecycleSlot().get();
}
void AppLifecycle::install(AppLifecycle *lifecycle)
{
    lifecycleSlot().install(lifecycle);
}
void AppLifecycle::beginShutDown()
{
    SetLogPhase(LogPhase::ShutDown);
}

void AppLifecycle::quitBecause(const QString &reason)
{
    endBecause({ true, 0 }, reason);
}

void AppLifecycle::exitBecause(int code, const QString &reason)
{
    endBecause({ false, code }, reason);
}

void AppLifecycle::endBecause(const End &end, const QString &reason)
{
    beginShutDown();
    AppLifecycle &lifecycle = current();
    // Only the first call stores its end and logs its reason; a later call keeps the stored end.
    if (!lifecycle.m_firstEnd) {
        lifecycle.m_firstEnd = end;
        qInfo().noquote() << reason;
    }
    const End &first = *lifecycle.m_firstEnd;
    // A later quitBecause after exitBecause(3, …) still calls exit(3), so the last code asked
    // stays the first reason's.
    if (first.quit)
        lifecycle.quit();
    else
        lifecycle.exit(first.code);
}

bool DiskSync::syncFolder(const QString &folder)
{
    // O_DIRECTORY makes the open fail on anything that is not a folder, which returns false
    // without syncing.
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only fsync's result counts; a failing close does not change it.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

DiskSync &DiskSync::current()
{
    return syncSlot().get();
}
void DiskSync::install(DiskSync *sync)
{
    syncSlot().install(sync);
}
