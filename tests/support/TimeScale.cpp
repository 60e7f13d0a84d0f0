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
    // take it: at most three digits, so that no scaled window overflows.
    const bool digits = !text.isEmpty() && text.size() <= 3 && text.front() != '0'
        && std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        qFatal("ZELVO_TEST_TIMEOUT_SCALE must be a whole number from 1 to 999 written as digits "
               "with no leading 0, not '%s'",
               text.constData());
    return text.toInt();
}

} // namespace

int scaledMs(int ms)
{
    static const int scale = timeScale();
    return ms * scale;
}
