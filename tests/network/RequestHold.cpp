#include "tests/network/RequestHold.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_holding { false };
std::atomic<int> g_held { 0 };

// A server that never closes must not stop the client's thread for good.
constexpr int kMostHoldMs = 30000;

bool isSocket(int fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

void holdUntilPeerClosed(int fd)
{
    // TCP delivers in order: once the peer's close is in, so is all it sent before.
    pollfd peer { fd, POLLRDHUP, 0 };
    const int savedErrno = errno;
    while (poll(&peer, 1, kMostHoldMs) < 0 && errno == EINTR) { }
    errno = savedErrno;
    ++g_held;
}

} // namespace

RequestHold::RequestHold()
{
    g_held = 0;
    g_holding = true;
}

RequestHold::~RequestHold()
{
    g_holding = false;
}

int RequestHold::held() const
{
    return g_held;
}

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    const auto written = static_cast<ssize_t>(syscall(SYS_write, fd, data, size));
    if (written > 0 && g_holding && size >= 4 && std::memcmp(data, "GET ", 4) == 0 && isSocket(fd))
        holdUntilPeerClosed(fd);
    return written;
}
