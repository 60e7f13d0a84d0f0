/*
 * Decides which addresses belong to the display network and lists the host's IPv4 interface
 * addresses. DisplayNetworkSettings holds the subnet, optionally taken from the environment, and
 * tests addresses against it. HostInterfaces::current hands out an installed list when one is set
 * and otherwise the system list, which calls getifaddrs afresh on each addresses() call.
 */
#include "network/DisplayNetwork.h"

#include <QByteArray>
#include <QtGlobal>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool DisplayNetworkSettings::contains(const QHostAddress &address) const
{
    return address.protocol() == QAbstractSocket::IPv4Protocol
            && address.isInSubnet(subnet, prefixLength);
}

bool DisplayNetworkSettings::allowsLoopback() const
{
    return subnet.isLoopback();
}

DisplayNetworkSettings DisplayNetworkSettings::fromEnvironment()
{
    DisplayNetworkSettings settings;
    const QString text = qEnvironmentVariable("ZELVO_DISPLAY_SUBNET");
    if (!text.isEmpty()) {
        // A text that fails to parse gives a null address, whose protocol is not IPv4, so it is
        // warned about and the defaults stay.
        const auto parsed = QHostAddress::parseSubnet(text);
        if (parsed.first.protocol() == QAbstractSocket::IPv4Protocol) {
            settings.subnet = parsed.first;
            settings.prefixLength = parsed.second;
        } else {
            qWarning() << "DisplayNetwork: ignoring ZELVO_DISPLAY_SUBNET" << text;
        }
    }
    return settings;
}

bool InterfaceAddress::isUp() const { return flags & IFF_UP; }
bool InterfaceAddress::isRunning() const { return flags & IFF_RUNNING; }
bool InterfaceAddress::isLoopback() const { return flags & IFF_LOOPBACK; }
bool InterfaceAddress::canMulticast() const { return flags & IFF_MULTICAST; }

namespace {

class SystemInterfaces final : public HostInterfaces
{
public:
    QList<InterfaceAddress> addresses() const override
    {
        QList<InterfaceAddress> result;
        ifaddrs *list = nullptr;
        // On failure nothing was allocated, so the empty list returns without freeifaddrs.
        if (getifaddrs(&list) != 0)
            return result;
        for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
                continue;
            char host[NI_MAXHOST];
            // Entries without an address, non-IPv4 entries and ones getnameinfo cannot render
            // numerically are skipped, not reported.
            if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr, 0,
                            NI_NUMERICHOST)
                != 0)
                continue;
            result.append({ QString::fromLocal8Bit(entry->ifa_name), entry->ifa_flags,
                            QHostAddress(QString::fromLatin1(host)) });
        }
        freeifaddrs(list);
        return result;
    }
};

SystemInterfaces g_systemInterfaces;
HostInterfaces *g_interfaces = nullptr;

} // namespace

HostInterfaces &HostInterfaces::current()
{
    // After install(nullptr) this falls back to the system list.
    return g_interfaces ? *g_interfaces : g_systemInterfaces;
}

void HostInterfaces::install(HostInterfaces *interfaces)
{
    g_interfaces = interfaces;
}
