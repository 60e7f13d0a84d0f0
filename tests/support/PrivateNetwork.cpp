#include "tests/support/PrivateNetwork.h"

#include <QList>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sched.h>

QString enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        return QStringLiteral("no private network namespace: unshare: %1")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    }
    const QList<QStringList> steps {
        { "link", "set", "lo", "up" },
        { "link", "add", "v0", "type", "veth", "peer", "name", "v1" },
        { "addr", "add", "172.16.1.5/16", "dev", "v0" },
        { "link", "set", "v0", "up" },
        { "link", "set", "v1", "up" },
    };
    for (const QStringList &step : steps) {
        if (QProcess::execute(QStringLiteral("ip"), step) != 0) {
            return QStringLiteral("no veth pair in the namespace: ip %1 failed")
                .arg(step.join(QLatin1Char(' ')));
        }
    }
    return {};
}
