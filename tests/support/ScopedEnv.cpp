/*
 * Keeps both the old value and whether the variable was set, so an unset variable is unset again,
 * not left empty.
 */
#include "tests/support/ScopedEnv.h"

#include <QtGlobal>

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name)
    , m_previous(qgetenv(name))
    , m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name, m_previous);
    else
        qunsetenv(m_name);
}
