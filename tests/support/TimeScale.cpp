#include "tests/support/TimeScale.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

namespace {

int timeScale()
{
    const QByteArray text = qgetenv("ZELVO_TEST_TIMEOUT_SCALE");
    if (text.isNull())
        return 1;
    // The rule of docs/development.md (the touch check), as the other three readers
    // take it.
    const bool digits = !text.isEmpty() && text.front() != '0'
        && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
    bool ok = false;
    const int scale = digits ? text.toInt(&ok) : 0;
    if (!ok)
        qFatal("ZELVO_TEST_TIMEOUT_SCALE must be a whole number above 0 written as digits "
               "with no leading 0, not '%s'",
               text.constData());
    return scale;
}

} // namespace

int scaledMs(int ms)
{
    static const int scale = timeScale();
    return ms * scale;
}
