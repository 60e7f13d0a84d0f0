/*
 * Moves the process into a new network namespace with unshare, then raises lo there with interface
 * ioctls. If raising lo fails, it returns to the original namespace, reached through a descriptor
 * opened beforehand. enterPrivateNetwork then runs ip commands to build the veth pair. Every
 * failure comes back as text, and success comes back as an empty string.
 */
#include "tests/support/PrivateNetwork.h"

#include <QList>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads errno at call time, so it must run right after the failing call, before anything else can
// change errno.
QString systemError(const char *call)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(call), QString::fromLocal8Bit(strerror(errno)));
}

// Sets the new namespace's loopback up, which it starts without.
QString bringLoopbackUp()
{
    // Any datagram socket serves as a handle for interface flag ioctls.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return systemError("socket");
    ifreq request {};
    // Copying at most IFNAMSIZ-1 bytes leaves the zeroed last byte as the terminator.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString failure;
    // Reads the current flags first so that setting IFF_UP keeps the others.
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        failure = systemError("SIOCGIFFLAGS lo");
    } else {
        request.ifr_flags |= IFF_UP;
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            failure = systemError("SIOCSIFFLAGS lo");
    }
    ::close(fd);
    return failure;
}

} // namespace

QString enterPrivateLoopback()
{
    // The namespace the process came from, to go back to if the new one has no loopback:
    // a test that may carry on outside must not be left without any network.
    const int original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (original < 0)
        return QStringLiteral("no private network namespace: ") + systemError("open /proc/self/ns/net");
    // After a failed unshare the process is still in its original namespace, so only the
    // descriptor needs closing.
    if (::unshare(CLONE_NEWNET) != 0) {
        const QString failure = systemError("unshare");
        ::close(original);
        return QStringLiteral("no private network namespace: ") + failure;
    }
    QString failure = bringLoopbackUp();
    // Goes back only when lo could not be raised; if setns also fails, both errors are reported.
    if (!failure.isEmpty() && ::setns(original, CLONE_NEWNET) != 0)
        failure += QStringLiteral(", and back: ") + systemError("setns");
    ::close(original);
    // Success stays an empty string; any failure gets the prefix.
    return failure.isEmpty() ? failure : QStringLiteral("no loopback in a private network namespace: ") + failure;
}

QString enterPrivateNetwork()
{
    const QString refused = enterPrivateLoopback();
    if (!refused.isEmpty())
        return refused;
    // Steps run in order and stop at the first failure, leaving the namespace with lo up and
    // whatever veth parts already exist.
    const QList<QStringList> steps {
        { "link", "add", "v0", "type", "veth", "peer", "name", "v1" },
        { "addr", "add", "172.16.1.5/16", "dev", "v0" },
        { "link", "set", "v0", "up" },
        { "link", "set", "v1", "up" },
    };
    for (const QStringList &step : steps) {
        // A nonzero result, including ip failing to start, counts as a failed step.
        if (QProcess::execute(QStringLiteral("ip"), step) != 0) {
            return QStringLiteral("no veth pair in the namespace: ip %1 failed")
                .arg(step.join(QLatin1Char(' ')));
        }
    }
    return {};
}
