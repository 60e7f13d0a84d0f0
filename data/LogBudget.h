#pragma once

#include <QHash>
#include <QString>

// Decides which log lines are written while the program runs. Every line costs a disk
// sync, so whatever can repeat (outside input, a lasting fault, a timer) must not wear out
// the flash, and no busy source may silence another: a person's action, the start of a
// warning and the reason for a restart are written whatever else floods.
//
// A source is a line's call site, or its category: Qt's own messages count by theirs,
// and so do the lines of one input of ours (the display network's datagrams, say),
// however many checks they come from. Each source has a budget of its own: a burst of
// kSourceBurst lines, then one line every kSourceIntervalMs. A backstop over all
// sources, a minute of lines at kBackstopIntervalMs each, guards against many sources at
// once; the lines that must be written are spared it. A line about a key (a peer's
// address, say) passes besides at most once per key every kKeyPeriodMs. The lines left
// out are counted per source for a summary line that names the worst.
//
// Not thread-safe: the log writer asks it under its own lock. Times are monotonic.
class LogBudget
{
public:
    static constexpr int kSourceBurst = 5;
    static constexpr qint64 kSourceIntervalMs = 10000;
    static constexpr int kBackstopBurst = 300;
    static constexpr qint64 kBackstopIntervalMs = 200;
    static constexpr qint64 kKeyPeriodMs = 60000;
    static constexpr qint64 kReportPeriodMs = 60000;
    // What is remembered is bounded, however many call sites, Qt categories or keys come.
    static constexpr int kMaxSources = 512;
    static constexpr int kMaxKeys = 256;
    // The sources named in a summary, the most left out first.
    static constexpr int kSourcesNamed = 3;

    struct Line
    {
        QString source;
        // Empty for a line about nothing in particular.
        QString key;
        // A line that must be written whatever the sum of all sources (a critical line):
        // only its own source's budget holds it back.
        bool sparedBackstop = false;
    };

    // True when line may be written at nowMs, and then it is charged; otherwise it is
    // counted as left out of its source.
    [[nodiscard]] bool take(const Line &line, qint64 nowMs);
    // Whether take() would let line through at nowMs, asked before the line is formatted:
    // nothing is charged, and a line that would not pass is counted as left out at once,
    // as it never comes to take().
    [[nodiscard]] bool ask(const Line &line, qint64 nowMs);
    // A summary is due a report period after the first line left out since the last one.
    [[nodiscard]] bool summaryDue(qint64 nowMs) const;
    // "N lines left out of the log in the last S s, ..." naming the sources that lost
    // most, S the whole seconds since the first of them (at least one); empty when none
    // was left out. The counts start again.
    [[nodiscard]] QString takeSummary(qint64 nowMs);
    // Full budgets, nothing remembered or counted, as at process start.
    void reset();

private:
    // Lines due as whole milliseconds of credit, so that the sums are exact: a line costs
    // one interval, and credit grows by one a millisecond up to a burst's worth.
    class Bucket
    {
    public:
        Bucket(int burst, qint64 intervalMs, qint64 nowMs);
        void refill(qint64 nowMs);
        [[nodiscard]] bool hasLine() const { return m_credit >= m_intervalMs; }
        void spend() { m_credit -= m_intervalMs; }
        [[nodiscard]] bool full() const { return m_credit >= m_capacity; }

    private:
        qint64 m_intervalMs;
        qint64 m_capacity;
        qint64 m_credit;
        qint64 m_refilledMs;
    };

    struct Source
    {
        Bucket bucket;
        int leftOut = 0;
    };

    Source &sourceFor(const QString &name, qint64 nowMs);
    [[nodiscard]] bool allows(Source &source, const Line &line, qint64 nowMs);
    [[nodiscard]] bool keyIsDue(const QString &key, qint64 nowMs) const;
    void rememberKey(const QString &key, qint64 nowMs);
    void countLeftOut(Source &source, qint64 nowMs);

    QHash<QString, Source> m_sources;
    QHash<QString, qint64> m_keyWrittenMs;
    Bucket m_backstop { kBackstopBurst, kBackstopIntervalMs, 0 };
    int m_leftOut = 0;
    qint64 m_firstLeftOutMs = 0;
};
