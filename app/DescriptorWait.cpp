#include "app/DescriptorWait.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>

namespace {

// poll's answer for the descriptor, or 0 when nothing came in time.
short pollOnce(int descriptor, short events, int timeoutMs)
{
    if (descriptor < 0)
        return 0;
    const QDeadlineTimer deadline(timeoutMs);
    pollfd watched { descriptor, events, 0 };
    for (;;) {
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return watched.revents;
        if (ready == 0 || errno != EINTR)
            return 0;
    }
}

} // namespace

bool waitForDescriptor(int descriptor, short events, int timeoutMs)
{
    return pollOnce(descriptor, events, timeoutMs) != 0;
}

bool descriptorHungUp(int descriptor)
{
    return (pollOnce(descriptor, POLLIN, 0) & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
