/*
 * Checks three things about the network helpers: how NetworkUtils picks the internal interface
 * from a faked host interface list, how DisplayNetworkSettings reads the display subnet from the
 * environment, and that the real host list includes loopback. Each internalInterface row fills
 * FakeHostInterfaces with names, addresses and flags. It then compares the chosen name and the
 * captured log lines. Taken together, the rows show that the search logs each interface it looks
 * at, stops at the first running one whose address matches, and falls back to eth0 when nothing
 * qualifies, including when the list is empty.
 */
#include "network/DisplayNetwork.h"
#include "network/NetworkUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkFixtures.h"

#include <QTest>

#include <net/if.h>

namespace {
constexpr uint kLoopbackUp = IFF_UP | IFF_RUNNING | IFF_LOOPBACK | 0x10000;
constexpr uint kEthernetUp = IFF_UP | IFF_RUNNING | IFF_MULTICAST | 0x10000;
// This flag set has no IFF_RUNNING bit, which is why the "not running" row passes the interface
// over.
constexpr uint kEthernetNoCarrier = IFF_UP | IFF_MULTICAST;
} // namespace

class TestNetworkUtils : public QObject
{
    Q_OBJECT

private slots:
    void internalInterface_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ips");
        QTest::addColumn<QList<uint>>("flags");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("display subnet after loopback")
                << QStringList { "lo", "end0" } << QStringList { "127.0.0.1", "172.16.39.5" }
                << QList<uint> { kLoopbackUp, kEthernetUp } << "end0"
                << QStringList { "Info: Interface lo: LOWER_UP,RUNNING,UP",
                                 "Info: Interface end0: LOWER_UP,MULTICAST,RUNNING,UP" };
        QTest::newRow("the test is on the text")
                << QStringList { "eth1" } << QStringList { "172.160.0.1" } << QList<uint> { kEthernetUp }
                << "eth1" << QStringList { "Info: Interface eth1: LOWER_UP,MULTICAST,RUNNING,UP" };
        // A stopped interface is still logged but not chosen. With nothing else in the list, the
        // result falls back to eth0.
        QTest::newRow("not running is passed over")
                << QStringList { "end0" } << QStringList { "172.16.1.2" } << QList<uint> { kEthernetNoCarrier }
                << "eth0" << QStringList { "Info: Interface end0: MULTICAST,UP" };
        // Only end0 is logged; end1 is never examined, because the search returns at the first
        // match.
        QTest::newRow("the first match ends the search")
                << QStringList { "end0", "end1" } << QStringList { "172.16.1.2", "172.16.1.3" }
                << QList<uint> { kEthernetUp, kEthernetUp } << "end0"
                << QStringList { "Info: Interface end0: LOWER_UP,MULTICAST,RUNNING,UP" };
        // An empty list gives the fallback name and no log lines at all.
        QTest::newRow("no interfaces") << QStringList {} << QStringList {} << QList<uint> {} << "eth0"
                                       << QStringList {};
    }
    void internalInterface()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, ips);
        QFETCH(QList<uint>, flags);
        QFETCH(QString, result);
        QFETCH(QStringList, lines);
        FakeHostInterfaces host;
        // The names, ips and flags lists of a row must have the same length, since all three are
        // read by the same index.
        for (int i = 0; i < names.size(); ++i)
            host.add(names.at(i), ips.at(i), flags.at(i));
        LogCapture log;

        QCOMPARE(QString::fromStdString(NetworkUtils::GetInternalInterfaceName()), result);
        QCOMPARE(log.lines(), lines);
    }

    void subnetFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("unset") << QByteArray() << "172.16.200.1" << "172.17.0.1" << false;
        QTest::newRow("loopback for development") << QByteArray("127.0.0.0/8") << "127.0.0.1"
                                                  << "172.16.0.1" << true;
        QTest::newRow("not a subnet") << QByteArray("somewhere") << "172.16.0.1" << "127.0.0.1" << false;
    }
    void subnetFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, inside);
        QFETCH(QString, outside);
        QFETCH(bool, loopback);
        LogCapture log;
        // A null QByteArray marks the "unset" row. This separates it from a variable that is set
        // to an empty value.
        if (value.isNull())
            qunsetenv("ZELVO_DISPLAY_SUBNET");
        else
            qputenv("ZELVO_DISPLAY_SUBNET", value);

        const DisplayNetworkSettings settings = DisplayNetworkSettings::fromEnvironment();
        // Removed straight after reading, so that later rows and tests start without it.
        qunsetenv("ZELVO_DISPLAY_SUBNET");

        QVERIFY(settings.contains(QHostAddress(inside)));
        QVERIFY(!settings.contains(QHostAddress(outside)));
        QCOMPARE(settings.allowsLoopback(), loopback);
        // The multicast group stays the same whatever subnet the environment gives.
        QCOMPARE(settings.group, QHostAddress(QStringLiteral("225.0.0.37")));
    }

    void systemListHasLoopback()
    {
        bool found = false;
        // Reads the real host's interfaces. The test passes when any entry is a loopback interface
        // carrying 127.0.0.1.
        for (const InterfaceAddress &entry : HostInterfaces::current().addresses())
            found = found || (entry.isLoopback() && entry.ip == QHostAddress::LocalHost);
        QVERIFY(found);
    }
};

QTEST_GUILESS_MAIN(TestNetworkUtils)
#include "tst_networkutils.moc"
