#pragma once

#include <QString>

// A fault that polling finds again and again (a low supply, a sensor that does not
// answer). Logging it at every poll would sync the disk every time, so it is logged when
// it starts, reminded at most once per reminder period while it lasts, and logged once
// more when it ends. The caller logs the start line itself, so that the line keeps its
// level and its place in the code.
class LastingCondition
{
public:
    static constexpr qint64 kReminderMs = 10 * 60 * 1000;

    // endedLine: the info line logged when the condition ends.
    explicit LastingCondition(QString endedLine, qint64 reminderMs = kReminderMs);

    // The condition holds now: true when its line is due (it has just started, or it
    // has lasted a reminder period since the line was last logged).
    [[nodiscard]] bool holds();
    // The condition does not hold now: logs the ended line if it held.
    void cleared();
    [[nodiscard]] bool active() const { return m_active; }

private:
    QString m_endedLine;
    qint64 m_reminderMs;
    bool m_active = false;
    qint64 m_loggedMs = 0;
};
