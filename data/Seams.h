#pragma once

// The few places where the program touches the machine itself: the home folder,
// device paths, the clocks, external commands, the application's end and the disk
// sync. Each is a small interface with the real implementation as default; tests
// install fakes so that they never set the clock, run a command or quit the runner.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Home {
// The working directory of the program: $ZELVO_HOME, or "/opt/Zelvo".
[[nodiscard]] QString root();
// Maps a path below "/opt/Zelvo" to the same path below root(); other paths unchanged.
[[nodiscard]] QString resolve(const QString &path);
} // namespace Home

namespace SystemPaths {
// A device or system path: the environment variable envName when set, else fallback.
[[nodiscard]] QString get(const char *envName, const QString &fallback);
} // namespace SystemPaths

class Clock
{
public:
    virtual ~Clock() = default;
    // Wall-clock time in milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 wallMs() const = 0;
    // Milliseconds on a clock that never steps; only differences mean anything.
    [[nodiscard]] virtual qint64 monotonicMs() const = 0;
    // Sets the system clock (settimeofday); false on failure.
    virtual bool setWallMs(qint64 epochMs) = 0;

    [[nodiscard]] static Clock &current();
    // Not owned; nullptr restores the system clock.
    static void install(Clock *clock);
};

class CommandRunner
{
public:
    struct Result
    {
        bool started = false;
        bool finished = false;
        int exitCode = -1;
        QByteArray output;
    };

    virtual ~CommandRunner() = default;
    // Runs program with args and waits for it at most timeoutMs.
    virtual Result run(const QString &program, const QStringList &args, int timeoutMs) = 0;

    [[nodiscard]] static CommandRunner &current();
    static void install(CommandRunner *runner);
};

class AppLifecycle
{
public:
    virtual ~AppLifecycle() = default;
    // QCoreApplication::quit(): an orderly end of the event loop (no effect before it runs).
    virtual void quit() = 0;
    // QCoreApplication::exit(code).
    virtual void exit(int code) = 0;

    [[nodiscard]] static AppLifecycle &current();
    static void install(AppLifecycle *lifecycle);

    // The one way the program ends itself, a restart included (its environment starts it
    // again): the shut-down begins, the reason is logged as its first line, which no
    // budget can drop, and the event loop ends through quit() or exit(code). An end has
    // one reason, and its exit code is that reason's: the first end asked decides both. A
    // later call logs nothing and asks for the first end again, since Qt ends the loop
    // with the last code asked before it returns (two ends in one pass, or two asked
    // before the loop runs). One asked once the loop has returned (at aboutToQuit, where
    // an answered action may run) changes nothing.
    static void quitBecause(const QString &reason);
    static void exitBecause(int code, const QString &reason);

    // The program is about to end: from here on every line it logs reaches the log.
    static void beginShutDown();

private:
    struct End
    {
        bool quit = true;
        int code = 0;
    };
    static void endBecause(const End &end, const QString &reason);

    // Kept by the lifecycle in use, so that each fake a test installs starts afresh.
    std::optional<End> m_firstEnd;
};

class DiskSync
{
public:
    virtual ~DiskSync() = default;
    // sync(2): every file system's dirty data to the storage.
    virtual void syncAll() = 0;
    // fsync(2) of a folder: what was made, renamed or removed in it reaches the storage.
    // The steps of a file's replacement or move are ordered by it, which is where a test
    // can end the program between two of them.
    virtual bool syncFolder(const QString &folder);

    [[nodiscard]] static DiskSync &current();
    static void install(DiskSync *sync);
};
