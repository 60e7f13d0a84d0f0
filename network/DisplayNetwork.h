#pragma once

// Where the display network is: the subnet that holds the display's own address and the
// multicast group every datagram goes to, with the host's interface list behind a seam
// so that tests choose the addresses a host has.

#include <QHostAddress>
#include <QList>
#include <QString>

struct DisplayNetworkSettings
{
    // The display subnet, tested as "in the subnet of address/prefixLength".
    QHostAddress subnet { QStringLiteral("172.16.255.255") };
    int prefixLength = 16;
    QHostAddress group { QStringLiteral("225.0.0.37") };
    // Pause before a set-up attempt is repeated.
    int retryDelayMs = 1000;

    [[nodiscard]] bool contains(const QHostAddress &address) const;
    // A loopback subnet (a development machine) lets the readers join on the loopback
    // interface, which the display network never uses.
    [[nodiscard]] bool allowsLoopback() const;

    // The defaults, with the subnet taken from $ZELVO_DISPLAY_SUBNET ("a.b.c.d/len")
    // when it is set and valid.
    [[nodiscard]] static DisplayNetworkSettings fromEnvironment();
};

// One IPv4 address of one network interface.
struct InterfaceAddress
{
    QString name;
    unsigned int flags = 0; // IFF_* flags of the interface
    QHostAddress ip;

    [[nodiscard]] bool isUp() const;
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool isLoopback() const;
    [[nodiscard]] bool canMulticast() const;
};

class HostInterfaces
{
public:
    virtual ~HostInterfaces() = default;
    // Every IPv4 address of every interface, in the system's order.
    [[nodiscard]] virtual QList<InterfaceAddress> addresses() const = 0;

    [[nodiscard]] static HostInterfaces &current();
    // Not owned; nullptr restores the system's list.
    static void install(HostInterfaces *interfaces);
};
