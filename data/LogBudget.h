#pragma once

#include <QMutex>
#include <QString>

// Caps the log lines that outside input can cause. Every log line is followed by a disk
// sync, so a flood of malformed datagrams would otherwise wear out the flash. Lines over
// the budget are counted, and one line per report period says how many were left out.
class LogBudget
{
public:
    LogBudget(int linesPerSecond, qint64 reportPeriodMs, QString what);

    // True when one more line may be written now; otherwise the line is counted.
    [[nodiscard]] bool take();
    // Logs how many lines were left out since the last report, if any.
    void report();
    [[nodiscard]] int leftOut() const;
    // Forgets the window and the count, as at process start.
    void reset();

    // Warnings caused by datagrams from the display network: 10 lines a second in all.
    [[nodiscard]] static LogBudget &datagrams();

private:
    const int m_linesPerSecond;
    const qint64 m_reportPeriodMs;
    const QString m_what;
    mutable QMutex m_mutex;
    qint64 m_windowStartMs = 0;
    int m_linesInWindow = 0;
    bool m_windowOpen = false;
    int m_leftOut = 0;
    bool m_reportPending = false;
};
