#pragma once

#include <QByteArray>

// Sets an environment variable (a device path, a line offset) for one test and
// restores the previous state afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};
