#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a service stop, a power-down), SIGINT and SIGHUP end the program in order, as
// a quit does: the normal shut-down runs, with its log lines, and writes what is held
// back. The handler only writes the signal's number into a pipe; the event loop reads it
// and quits. A second signal of the same kind, while the shut-down runs, ends the program
// at once, as it would have without us.
class ShutdownSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the signals from now on, but for SIGHUP and SIGINT where they were ignored
    // when the program started. Call before any thread starts; a signal caught before an
    // object below exists waits in the pipe.
    static void catchSignals();

    // Answers the caught signals in this thread's event loop. Make it once the event loop
    // is about to run: a quit asked for before that would be lost.
    explicit ShutdownSignals(QObject *parent = nullptr);
    ~ShutdownSignals() override;

    // The text of the line logged for a signal: "Shutting down on SIGTERM.".
    [[nodiscard]] static QString reasonLine(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
