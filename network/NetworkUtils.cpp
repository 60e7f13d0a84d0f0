/*
 * Turns interface flags into log words and picks the interface that carries the display network.
 * It scans the host's interface addresses in order and takes the first one that is running, can
 * multicast, is not loopback, and whose address text contains "172.16". Every scanned entry is
 * logged before it is tested.
 */
#include "network/NetworkUtils.h"

#include "network/DisplayNetwork.h"

#include <QDebug>

#include <net/if.h>

#ifndef IFF_LOWER_UP
// Fallback for C libraries whose net/if.h does not define this flag; the value is the Linux
// kernel's.
#define IFF_LOWER_UP 0x10000
#endif

namespace NetworkUtils {

QString InterfaceFlagWords(unsigned int flags)
{
    QString words;
    if (flags & IFF_LOWER_UP)
        words += QStringLiteral("LOWER_UP,");
    if (flags & IFF_MULTICAST)
        words += QStringLiteral("MULTICAST,");
    if (flags & IFF_RUNNING)
        words += QStringLiteral("RUNNING,");
    words += (flags & IFF_UP) ? QStringLiteral("UP") : QStringLiteral("DOWN");
    return words;
}

std::string GetInternalInterfaceName()
{
    std::string name = "eth0";
    const QList<InterfaceAddress> addresses = HostInterfaces::current().addresses();
    for (const InterfaceAddress &entry : addresses) {
        qInfo().noquote() << QStringLiteral("Interface ") + entry.name + QStringLiteral(": ")
                        + InterfaceFlagWords(entry.flags);
        // An entry that fails any of these tests is only logged; if none passes, the loop ends and
        // "eth0" is returned.
        if (entry.isRunning() && entry.canMulticast() && !entry.isLoopback()
            && entry.ip.toString().contains(QLatin1String("172.16"))) {
            name = entry.name.toStdString();
            break;
        }
    }
    return name;
}

} // namespace NetworkUtils
