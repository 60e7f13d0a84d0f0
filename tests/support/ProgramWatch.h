#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <functional>

// A program that a test started as a child and waits on. A wait ends as soon as the
// program ends, not when its bound runs out: a program that dies at start fails its test
// at once, and the failure tells how it ended (exit code or signal) and the last lines it
// wrote, on its output and in its log.
//
// The watch reports the failure itself, at the line of the test that called it (a
// QVERIFY2 message would be cut at 1 KiB, before the last lines), and the test only stops:
//     if (!watch.waitFor(condition, scaledMs(5000)))   // tests/support/TimeScale.h
//         return;
// A QVERIFY around the call would report the same failure a second time.
class ProgramWatch : public QObject
{
public:
    // Watches process, started or not; logFile (may be empty) is the program's own log,
    // where it writes once it is up.
    explicit ProgramWatch(QProcess &process, const QString &logFile = {});

    // Waits until condition holds, for at most timeoutMs, and no longer once the program
    // has ended. True when condition holds at the end; false after failing the current
    // test with how the program stands. file and line are the caller's.
    [[nodiscard]] bool waitFor(const std::function<bool()> &condition, int timeoutMs,
                               const char *file = __builtin_FILE(), int line = __builtin_LINE());

    // Sends signal number to the program. False, sending nothing, after failing the
    // current test when the program has ended (its process id may be gone or reused).
    [[nodiscard]] bool signal(int number, const char *file = __builtin_FILE(),
                              int line = __builtin_LINE());

    // Whether it runs: false before it started, and once it has ended.
    [[nodiscard]] bool isRunning() const;
    // "<name> ended with exit code N", "<name> was killed by signal N (name)", or that it
    // runs or never ran, then the last lines it wrote.
    [[nodiscard]] QString describe();

private:
    void readOutput();
    void fail(const QString &what, const char *file, int line);

    QPointer<QProcess> m_process;
    const QString m_logFile;
    QByteArray m_output;
    bool m_ended = false;
    int m_exitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
};
