/*
 * Fakes the kernel's GPIO character-device calls for tests, installing itself as the GpioKernel
 * for its lifetime. Opening the chip path hands out descriptors on /dev/null. A line request
 * claims its lines and returns the read end of a non-blocking pipe, which the value calls and
 * close then use as the request handle. edge writes a line event into the matching pipe, so code
 * watching the request descriptor sees it as a real edge. failRequest, failSetValue and failRead
 * each make the next matching call fail once with that errno, and the destructor closes the
 * descriptors still open.
 */
#include "tests/support/FakeGpioChip.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

FakeGpioChip::FakeGpioChip(const QString &path, unsigned lineCount)
    : m_path(path)
    , m_lineCount(lineCount)
{
    GpioKernel::install(this);
}

FakeGpioChip::~FakeGpioChip()
{
    GpioKernel::install(nullptr);
    for (int fd : std::as_const(m_chipFds))
        ::close(fd);
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
        ::close(it.key());
        ::close(it->writeFd);
    }
}

int FakeGpioChip::openChip(const char *path)
{
    if (QString::fromLocal8Bit(path) != m_path) {
        errno = ENOENT;
        return -1;
    }
    // /dev/null gives a real descriptor that can be closed and watched, without needing a device.
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd >= 0)
        m_chipFds << fd;
    return fd;
}

int FakeGpioChip::chipInfo(int chipFd, gpiochip_info *info)
{
    if (!m_chipFds.contains(chipFd)) {
        errno = ENOTTY;
        return -1;
    }
    std::memset(info, 0, sizeof(*info));
    // Copying at most size - 1 bytes into the zeroed struct leaves the last byte as the
    // terminator.
    std::strncpy(info->name, "gpiochip-fake", sizeof(info->name) - 1);
    std::strncpy(info->label, "fake", sizeof(info->label) - 1);
    info->lines = m_lineCount;
    return 0;
}

int FakeGpioChip::requestLines(int chipFd, gpio_v2_line_request *request)
{
    if (!m_chipFds.contains(chipFd)) {
        errno = ENOTTY;
        return -1;
    }
    if (failRequest) {
        errno = std::exchange(failRequest, 0);
        return -1;
    }
    // All offsets are checked before any line is claimed, so a refused request changes nothing.
    for (unsigned i = 0; i < request->num_lines; ++i) {
        const unsigned offset = request->offsets[i];
        if (offset >= m_lineCount) {
            errno = EINVAL;
            return -1;
        }
        if (m_lines.value(offset).requested) {
            errno = EBUSY;
            return -1;
        }
    }

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) < 0)
        return -1;
    Request record { pipeFds[1], {} };
    for (unsigned i = 0; i < request->num_lines; ++i) {
        const unsigned offset = request->offsets[i];
        // Bit i of the masks and values refers to the request's i-th line, not to its chip offset;
        // offsets {5, 9} use bits 0 and 1.
        const quint64 bit = quint64(1) << i;
        Line line;
        line.requested = true;
        line.consumer = QByteArray(request->consumer);
        // Attributes whose mask covers this line override the request-wide flags and set the
        // starting output value.
        line.flags = request->config.flags;
        for (unsigned a = 0; a < request->config.num_attrs; ++a) {
            const gpio_v2_line_config_attribute &attr = request->config.attrs[a];
            if (!(attr.mask & bit))
                continue;
            if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS)
                line.flags = attr.attr.flags;
            else if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES)
                line.value = attr.attr.values & bit;
        }
        m_lines[offset] = line;
        record.offsets << offset;
    }
    // The read end is the request handle, and the write end is kept only so that edge can feed
    // events into it.
    m_requests.insert(pipeFds[0], record);
    request->fd = pipeFds[0];
    return 0;
}

int FakeGpioChip::setValues(int requestFd, gpio_v2_line_values *values)
{
    if (!m_requests.contains(requestFd)) {
        errno = EBADF;
        return -1;
    }
    if (failSetValue) {
        errno = std::exchange(failSetValue, 0);
        return -1;
    }
    const Request &record = m_requests[requestFd];
    for (int i = 0; i < record.offsets.size(); ++i) {
        const quint64 bit = quint64(1) << i;
        if (!(values->mask & bit))
            continue;
        Line &line = m_lines[record.offsets[i]];
        // Only the lines the mask selects change, and each write is counted.
        line.value = values->bits & bit;
        ++line.valueWrites;
    }
    return 0;
}

int FakeGpioChip::getValues(int requestFd, gpio_v2_line_values *values)
{
    if (!m_requests.contains(requestFd)) {
        errno = EBADF;
        return -1;
    }
    const Request &record = m_requests[requestFd];
    values->bits = 0;
    for (int i = 0; i < record.offsets.size(); ++i) {
        const quint64 bit = quint64(1) << i;
        if ((values->mask & bit) && m_lines.value(record.offsets[i]).value)
            values->bits |= bit;
    }
    return 0;
}

ssize_t FakeGpioChip::read(int fd, void *buffer, std::size_t size)
{
    if (failRead && m_requests.contains(fd)) {
        // The failed read takes the pending events with it, so the notifier calms down.
        char drain[512];
        while (::read(fd, drain, sizeof drain) > 0) { }
        errno = std::exchange(failRead, 0);
        return -1;
    }
    return ::read(fd, buffer, size);
}

int FakeGpioChip::close(int fd)
{
    // Chip descriptors are closed directly; closing a request frees its lines for a new request
    // and closes the pipe's write end too.
    if (m_chipFds.removeOne(fd))
        return ::close(fd);
    const auto request = m_requests.find(fd);
    if (request != m_requests.end()) {
        for (unsigned offset : std::as_const(request->offsets))
            m_lines[offset].requested = false;
        ::close(request->writeFd);
        m_requests.erase(request);
    }
    // Descriptors that are neither kind are closed as real ones.
    return ::close(fd);
}

void FakeGpioChip::edge(unsigned offset, bool rising)
{
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
        if (!it->offsets.contains(offset))
            continue;
        gpio_v2_line_event event {};
        // Timestamps and sequence numbers count up from 1 per event, so the third edge has seqno 3
        // and timestamp 3000 ns.
        event.timestamp_ns = ++m_seqno * 1000;
        event.id = rising ? GPIO_V2_LINE_EVENT_RISING_EDGE : GPIO_V2_LINE_EVENT_FALLING_EDGE;
        event.offset = offset;
        event.seqno = static_cast<quint32>(m_seqno);
        event.line_seqno = static_cast<quint32>(m_seqno);
        m_lines[offset].value = rising; // the level after the edge
        [[maybe_unused]] const ssize_t written = ::write(it->writeFd, &event, sizeof event);
        // Only the first request holding the offset gets the event.
        return;
    }
}

int FakeGpioChip::requestFd(unsigned offset) const
{
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
        if (it->offsets.contains(offset))
            return it.key();
    }
    return -1;
}
