#pragma once

// Fixtures for the display-network tests: a host with chosen interface addresses, and
// free UDP ports on loopback.

#include "network/DisplayNetwork.h"

#include <QList>

// Replaces the host's interface list while it lives.
class FakeHostInterfaces final : public HostInterfaces
{
public:
    FakeHostInterfaces();
    ~FakeHostInterfaces() override;
    QList<InterfaceAddress> addresses() const override { return list; }

    // An address on an interface that is up, running and can multicast.
    void add(const QString &name, const QString &ip, unsigned int flags = kUpRunningMulticast);

    static const unsigned int kUpRunningMulticast;
    QList<InterfaceAddress> list;
};

// A UDP port that was free a moment ago on 127.0.0.1.
[[nodiscard]] quint16 freeUdpPort();

// Settings for tests on the loopback interface with a private group and short retries.
[[nodiscard]] DisplayNetworkSettings loopbackSettings();
