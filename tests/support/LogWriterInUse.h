#pragma once

#include <QtMessageHandler>

// The program's own log writer in place of the installed handler (a capture's, say), in
// the running program's phase, for what reaches the log files; the writer's state is
// reset on the way in and out, and the previous handler comes back.
class LogWriterInUse
{
public:
    LogWriterInUse();
    ~LogWriterInUse();
    LogWriterInUse(const LogWriterInUse &) = delete;
    LogWriterInUse &operator=(const LogWriterInUse &) = delete;

private:
    QtMessageHandler m_previous;
};
