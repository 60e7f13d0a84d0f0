#include "tests/support/NetworkFixtures.h"

#include <QUdpSocket>

#include <net/if.h>

const unsigned int FakeHostInterfaces::kUpRunningMulticast = IFF_UP | IFF_RUNNING | IFF_MULTICAST;

FakeHostInterfaces::FakeHostInterfaces()
{
    // Installing nullptr on destruction does not bring back an earlier fake, so fakes must not
    // overlap.
    HostInterfaces::install(this);
}

FakeHostInterfaces::~FakeHostInterfaces()
{
    HostInterfaces::install(nullptr);
}

void FakeHostInterfaces::add(const QString &name, const QString &ip, unsigned int flags)
{
    // An ip that does not parse gives a null QHostAddress.
    list.append({ name, flags, QHostAddress(ip) });
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    // Port 0 lets the system choose. The probe closes on return, so another socket may take the
    // port. A failed bind yields 0.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

DisplayNetworkSettings loopbackSettings()
{
    DisplayNetworkSettings settings;
    settings.subnet = QHostAddress(QStringLiteral("127.0.0.0"));
    settings.prefixLength = 8;
    // An administratively scoped group that nothing else on the machine listens to.
    settings.group = QHostAddress(QStringLiteral("239.255.77.77"));
    settings.retryDelayMs = 5;
    return settings;
}
