#pragma once

#include <QString>

#include <functional>

// A fault that polling finds again and again (a low supply, a sensor that does not
// answer). Logging it at every poll would sync the disk every time, so it is logged when
// it starts, reminded at most once per reminder period while it lasts, and logged once
// more when it ends. The caller logs the start line itself, so that the line keeps its
// level and its place in the code; the line counts as logged only once it reached the
// log, so that one the log's budget left out is tried again at the next poll.
class LastingCondition
{
public:
    static constexpr qint64 kReminderMs = 10 * 60 * 1000;

    // endedLine: the info line logged when the condition ends.
    explicit LastingCondition(QString endedLine, qint64 reminderMs = kReminderMs);

    // The condition holds now: logLine is called to log its line when one is due (the
    // condition has just started, or its line has stood in the log a reminder period).
    void holds(const std::function<void()> &logLine);
    // The condition does not hold now: logs the ended line if its start was logged.
    void cleared();

private:
    QString m_endedLine;
    qint64 m_reminderMs;
    // The start (or a reminder) stands in the log, and its end does not yet.
    bool m_logged = false;
    qint64 m_loggedMs = 0;
};
