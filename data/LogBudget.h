#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

// Caps the log lines a source can cause. Every log line is followed by a disk sync, so a
// flood (outside input, a lasting fault, a timer) would otherwise wear out the flash and
// freeze the screen. A token bucket: a burst of lines may pass at once, so that the log
// shows how a flood began, then a steady allowance. Lines over the budget are counted,
// and one summary line per report period says how many were left out. A budget that has
// left lines out must live as long as the application, which holds its summary timer.
class LogBudget
{
public:
    // Writes the summary line; by default a warning through the message handler.
    using Reporter = std::function<void(const QString &summary)>;

    LogBudget(double linesPerSecond, int burst, qint64 reportPeriodMs, QString what,
              Reporter reporter = {});

    // True when one more line may be written now; otherwise the line is counted, and a
    // summary is scheduled for the end of the report period.
    [[nodiscard]] bool take();
    // The summary of the lines left out, once the report period since the first of them
    // has passed; empty otherwise. The count starts again.
    [[nodiscard]] QString dueSummary();
    // Writes the summary of the lines left out so far, if any, and starts the count again.
    void report();
    [[nodiscard]] int leftOut() const;
    // A full burst, nothing counted, as at process start.
    void reset();

    // Warnings caused by datagrams from the display network: a small share of the log
    // writer's own budget, so that a flood from the network leaves room for the rest.
    [[nodiscard]] static LogBudget &datagrams();

private:
    QString summaryLocked();

    const double m_linesPerMs;
    const double m_burst;
    const qint64 m_reportPeriodMs;
    const QString m_what;
    const Reporter m_reporter;
    mutable QMutex m_mutex;
    double m_tokens;
    qint64 m_refilledMs = 0;
    bool m_started = false;
    int m_leftOut = 0;
    qint64 m_firstLeftOutMs = 0;
    bool m_timerArmed = false;
};

// At most one line per key (a peer's address, say) per period. Remembers a bounded number
// of keys, so that a flood of new keys cannot grow it.
class LogOncePerKey
{
public:
    explicit LogOncePerKey(qint64 periodMs, int maxKeys = 256);
    // True when a line about key may be written now.
    [[nodiscard]] bool take(const QString &key);

private:
    const qint64 m_periodMs;
    const int m_maxKeys;
    QHash<QString, qint64> m_lastMs;
};
