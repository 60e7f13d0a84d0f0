/*
 * Waits with poll on a descriptor without touching its data, and retries when a signal interrupts
 * the wait.
 */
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
    // The deadline keeps the total wait at timeoutMs across retries after EINTR; each poll gets
    // only the time that remains.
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

DescriptorLoss descriptorLoss(int descriptor)
{
    const short seen = pollOnce(descriptor, POLLIN, 0);
    // POLLHUP is tested first, so a hung-up terminal that also sets POLLERR counts as hung up.
    if (seen & POLLHUP)
        return DescriptorLoss::HungUp;
    if (seen & POLLNVAL)
        return DescriptorLoss::NotOpen;
    if (seen & POLLERR)
        return DescriptorLoss::Failed;
    return DescriptorLoss::None;
}
