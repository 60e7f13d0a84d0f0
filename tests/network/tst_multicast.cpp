/*
 * Tests MulticastSender and MulticastReader against faked host interfaces and the loopback. One
 * store and sandbox last the whole test case; each test gets a fresh RecordingHandler and
 * LogCapture, so log lines and deliveries start empty. RecordingHandler stands in for the protocol
 * handler and only records each datagram the reader passes on. The tests check which subnet
 * address each side picks, how many retries follow a failure and when InterfaceUp restarts them,
 * the exact warnings for sends without a socket, and the header bytes of datagrams sent round the
 * loopback.
 */
#include "data/DataStore.h"
#include "network/MulticastReader.h"
#include "network/MulticastSender.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkFixtures.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TimeScale.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <net/if.h>

namespace {

// One datagram as the reader handed it on, with its source address and the port it arrived on.
struct Delivery
{
    QByteArray datagram;
    quint32 sourceAddress;
    quint16 receivingPort;
};

// Overrides HandleMessage so datagrams are recorded instead of decoded; tests then inspect
// deliveries directly.
class RecordingHandler : public ProtocolHandler
{
public:
    explicit RecordingHandler(DataStore *store)
        : ProtocolHandler(store, nullptr)
    {
    }
    void HandleMessage(QByteArray &datagram, unsigned int sourceAddress, unsigned short,
                       unsigned short receivingPort) override
    {
        // Appends in the order the reader hands datagrams on, so index 2 is the third one
        // received. The unnamed source port is not recorded.
        deliveries.append({ datagram, sourceAddress, receivingPort });
    }
    QList<Delivery> deliveries;
};

// Exact warning text; the retry tests count how often it appears.
const QString kNoInterface = QStringLiteral("Warning: MulticastSender: No interface for subnet.");
// Used with QStringList::filter to keep only warning lines, dropping the Info lines in between.
const QRegularExpression kWarnings(QStringLiteral("^Warning: "));

} // namespace

class TestMulticast : public QObject
{
    Q_OBJECT

private slots:
    // One store for every case: the sender only publishes its address and instance there.
    void initTestCase()
    {
        // The sandbox is made before the store and reset after it in cleanupTestCase, so the store
        // always lives inside the sandbox.
        m_sandbox = std::make_unique<StoreSandbox>();
        m_store = std::make_unique<DataStore>();
    }
    void cleanupTestCase()
    {
        m_store.reset();
        m_sandbox.reset();
    }
    void init()
    {
        // Clears what an earlier test's sender published, so each test sees only the address and
        // instance of its own sender.
        m_store->SetIPAddress(QString());
        m_store->SetInstance(0);
        // A new handler and log for every test, so deliveries and log lines never carry over from
        // an earlier test.
        m_handler = std::make_unique<RecordingHandler>(m_store.get());
        m_log = std::make_unique<LogCapture>();
    }
    void cleanup()
    {
        // Destroyed in the reverse order of init.
        m_log.reset();
        m_handler.reset();
    }

    void senderTakesTheFirstAddressOnTheSubnet()
    {
        FakeHostInterfaces host;
        host.add(QStringLiteral("eth1"), QStringLiteral("10.0.0.5"));
        host.add(QStringLiteral("eth2"), QStringLiteral("172.16.4.7"));
        host.add(QStringLiteral("eth3"), QStringLiteral("172.16.9.9"));
        DisplayNetworkSettings settings;
        // A 5 ms retry delay keeps the timed waits below short.
        settings.retryDelayMs = 5;
        MulticastSender sender(m_store.get(), nullptr, settings);

        // The address is not this machine's, so the bind fails after the address and the
        // instance have been published.
        QVERIFY(!sender.InitSocket());
        QCOMPARE(m_store->GetIPAddress(), QStringLiteral("172.16.4.7"));
        QCOMPARE(m_store->GetInstance(), 7);
        QCOMPARE(m_log->lines(), QStringList { "Warning: MulticastSender: Unable to bind socket." });

        // A failed bind waits for an interface to come up.
        QTest::qWait(scaledMs(30));
        // No retry follows a failed bind once an address was found: the single warning is still
        // the only line.
        QCOMPARE(m_log->lines().size(), 1);
        sender.InterfaceUp();
        // InterfaceUp makes the sender try again, which fails the same way and logs a second
        // warning.
        QTRY_COMPARE(m_log->lines().count(QStringLiteral("Warning: MulticastSender: Unable to bind socket.")), 2);
    }

    // With no address on the subnet, the sender makes one attempt and three retries: four warnings
    // with retry notes numbered 0 to 2.
    void senderRetriesThreeTimesWithoutAnAddress()
    {
        FakeHostInterfaces host;
        host.add(QStringLiteral("eth1"), QStringLiteral("10.0.0.5"));
        DisplayNetworkSettings settings;
        settings.retryDelayMs = 5;
        MulticastSender sender(m_store.get(), nullptr, settings);

        QVERIFY(!sender.InitSocket());
        // QTRY waits for the fourth warning; the following wait then shows that no fifth one
        // comes.
        QTRY_COMPARE(m_log->lines().count(kNoInterface), 4);
        QTest::qWait(scaledMs(30));
        const QStringList once { kNoInterface, "Info: Retrying in 5ms (0)", kNoInterface, "Info: Retrying in 5ms (1)",
                                 kNoInterface, "Info: Retrying in 5ms (2)", kNoInterface };
        QCOMPARE(m_log->lines(), once);

        m_log->clear();
        sender.InterfaceUp();
        // InterfaceUp restarts the whole sequence with the retry count back at 0, and the sender
        // still ends unbound.
        QTRY_COMPARE(m_log->lines().count(kNoInterface), 4);
        QTest::qWait(scaledMs(30));
        QCOMPARE(m_log->lines(), once);
        QVERIFY(!sender.isBound());
    }

    // kind picks the send method; each method logs its own warning when no socket exists.
    void sendingBeforeTheBindFails_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("warning");
        QTest::newRow("ready datagram") << 0 << "MulticastSender: Unable to send message (no socket).";
        QTest::newRow("service") << 1 << "MulticastSender: Unable to send service message (no socket).";
        QTest::newRow("fastnet") << 2 << "MulticastSender: Unable to send fastnet message (no socket).";
    }
    void sendingBeforeTheBindFails()
    {
        QFETCH(int, kind);
        QFETCH(QString, warning);
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        const quint32 sentBefore = MulticastSender::g_KVPMessages_Sent;
        QByteArray bytes("{XX~1}");

        const bool sent = kind == 0 ? sender.SendMessage(bytes, 2040)
                : kind == 1         ? sender.SendServiceMessage(bytes, 2040)
                                    : sender.SendFastnetMessage(bytes, 2040);

        QVERIFY(!sent);
        QCOMPARE(m_log->lines(), QStringList { "Warning: " + warning });
        // A failed send leaves the shared sent counter unchanged.
        QCOMPARE(MulticastSender::g_KVPMessages_Sent, sentBefore);
    }

    void datagramsGoRoundTheLoopback()
    {
        const quint16 port = freeUdpPort();
        MulticastReader reader(m_handler.get(), loopbackSettings());
        QVERIFY(reader.InitNetwork(port));
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        QVERIFY(sender.InitSocket());

        QVERIFY(m_log->lines().contains("Info: MulticastReader:: Found address \"127.0.0.1\""));
        QVERIFY(m_log->lines().contains(
                QStringLiteral("Info: MulticastReader:: Joined multicast group \"239.255.77.77\" on port %1").arg(port)));
        QVERIFY(m_log->lines().contains("Info: Transmitting on 127.0.0.1."));
        // Binding publishes the address and instance, as in the fake-interface test.
        QCOMPARE(m_store->GetIPAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_store->GetInstance(), 1);

        const quint32 sentBefore = MulticastSender::g_KVPMessages_Sent;
        QByteArray service("{XX~1}");
        QByteArray frame = DatagramBytes::fastnetFrame(0xFF, 0x6F, 0xC9, QByteArray("\x02", 1));
        QVERIFY(sender.SendServiceMessage(service, port));
        QVERIFY(sender.SendFastnetMessage(frame, port));
        // g_KVPMessages_Sent is shared by all senders, so it is compared against the value taken
        // before these two sends.
        QCOMPARE(MulticastSender::g_KVPMessages_Sent, sentBefore + 2);

        QTRY_COMPARE(m_handler->deliveries.size(), 2);
        const Delivery first = m_handler->deliveries.at(0);
        const Delivery second = m_handler->deliveries.at(1);
        QCOMPARE(first.sourceAddress, 0x7F000001u);
        QCOMPARE(first.receivingPort, port);
        // Class, version, time, sequence, sender 40 instance 1, everyone, type, subtype,
        // two records, length.
        QCOMPARE(first.datagram.left(2), QByteArray("A\x01"));
        QCOMPARE(first.datagram.mid(7, 9).toHex(' '), QByteArray("28 01 ff ff 53 00 02 06 00"));
        // The header is 16 bytes; the payload follows it unchanged.
        QCOMPARE(first.datagram.mid(16), service);
        QCOMPARE(second.datagram.left(2), QByteArray("F\x01"));
        QCOMPARE(second.datagram.mid(7, 9).toHex(' '), QByteArray("28 01 ff ff 44 00 02 06 00"));
        QCOMPARE(second.datagram.mid(16), frame);
        // Byte 6 goes up by one with each datagram sent, so the second is the first plus one.
        QCOMPARE(quint8(second.datagram[6]), quint8(first.datagram[6] + 1));
    }

    void readerHandsOnEveryPendingDatagram()
    {
        const quint16 port = freeUdpPort();
        MulticastReader reader(m_handler.get(), loopbackSettings());
        QVERIFY(reader.InitNetwork(port));

        // Three datagrams are sent without a pause; all must reach the handler in order.
        QUdpSocket peer;
        for (const char *text : { "one", "two", "three" })
            peer.writeDatagram(QByteArray(text), QHostAddress::LocalHost, port);

        QTRY_COMPARE(m_handler->deliveries.size(), 3);
        QCOMPARE(m_handler->deliveries.at(2).datagram, QByteArray("three"));
        QCOMPARE(m_handler->deliveries.at(2).receivingPort, port);
    }

    // The drain the reader runs itself after a join can take a datagram that the event
    // loop has just seen arrive; the socket's own notice then finds nothing to read. Every
    // later datagram must still be heard.
    void readerHearsOnAfterANoticeThatFindsNothing()
    {
        const quint16 port = freeUdpPort();
        MulticastReader reader(m_handler.get(), loopbackSettings());
        QVERIFY(reader.InitNetwork(port));
        QUdpSocket peer;

        peer.writeDatagram(QByteArray("first"), QHostAddress::LocalHost, port);
        QMetaObject::invokeMethod(&reader, &MulticastReader::processPendingDatagrams,
                                  Qt::QueuedConnection);
        QTRY_COMPARE(m_handler->deliveries.size(), 1);
        for (const char *text : { "second", "third" }) {
            // Spacing the writes 20 ms apart gives each datagram its own notice.
            QTest::qWait(20);
            peer.writeDatagram(QByteArray(text), QHostAddress::LocalHost, port);
        }

        QTRY_COMPARE(m_handler->deliveries.size(), 3);
        QCOMPARE(m_handler->deliveries.at(2).datagram, QByteArray("third"));
    }

    // The reader joins on the last address in the subnet: nosuch0 would fail, lo is a real
    // interface.
    void readerJoinsOnTheLastAddressOnTheSubnet()
    {
        FakeHostInterfaces host;
        host.add(QStringLiteral("eth1"), QStringLiteral("10.0.0.5"));
        // Joining on the first would fail: it names no interface of this machine.
        host.add(QStringLiteral("nosuch0"), QStringLiteral("172.16.4.7"));
        host.add(QStringLiteral("lo"), QStringLiteral("172.16.9.9"));
        DisplayNetworkSettings settings = loopbackSettings();
        settings.subnet = QHostAddress(QStringLiteral("172.16.255.255"));
        settings.prefixLength = 16;
        MulticastReader reader(m_handler.get(), settings);

        QVERIFY(reader.InitNetwork(freeUdpPort()));
        const QStringList lines = m_log->lines();
        // Two "Found address" lines, then a single join line; no failed join is logged first.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.mid(0, 2), (QStringList { "Info: MulticastReader:: Found address \"172.16.4.7\"",
                                                 "Info: MulticastReader:: Found address \"172.16.9.9\"" }));
        QVERIFY(lines.at(2).startsWith("Info: MulticastReader:: Joined multicast group"));
    }

    // One row per way of failing: no address in the subnet, an interface that is not running, a
    // loopback interface, and an interface the host does not have.
    void readerGivesUpAfterThreeRetries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QString>("failure");
        const uint usable = FakeHostInterfaces::kUpRunningMulticast;
        QTest::newRow("no address on the subnet")
                << "eth1" << "10.0.0.5" << usable << "MulticastReader:: Could not find interface address";
        QTest::newRow("interface not running")
                << "lo" << "172.16.1.2" << uint(IFF_UP | IFF_MULTICAST)
                << "MulticastReader:: No interface suitable for multicast";
        QTest::newRow("loopback interface")
                << "lo" << "172.16.1.2" << uint(usable | IFF_LOOPBACK)
                << "MulticastReader:: No interface suitable for multicast";
        QTest::newRow("interface gone")
                << "nosuch0" << "172.16.1.2" << usable
                << "MulticastReader:: Failed to join multicast group \"239.255.77.77\" on port %1 - \"no interface nosuch0\"";
    }
    void readerGivesUpAfterThreeRetries()
    {
        QFETCH(QString, name);
        QFETCH(QString, ip);
        QFETCH(uint, flags);
        QFETCH(QString, failure);
        FakeHostInterfaces host;
        host.add(name, ip, flags);
        DisplayNetworkSettings settings = loopbackSettings();
        settings.subnet = QHostAddress(QStringLiteral("172.16.255.255"));
        settings.prefixLength = 16;
        MulticastReader reader(m_handler.get(), settings);
        QSignalSpy networkError(&reader, &MulticastReader::NetworkError);
        const quint16 port = freeUdpPort();
        // Only the "interface gone" text names the port; it is filled in once the port is known.
        if (failure.contains(QLatin1String("%1")))
            failure = failure.arg(port);

        QVERIFY(!reader.InitNetwork(port));
        // NetworkError is emitted only once, after the last retry; the wait after it shows that no
        // second one follows.
        QTRY_COMPARE(networkError.count(), 1);
        QTest::qWait(scaledMs(30));
        QCOMPARE(networkError.count(), 1);
        failure = "Warning: " + failure;
        // Four failures with three retry notes between them, then the give-up line.
        const QStringList once { failure, "Warning: Retrying in 5ms", failure, "Warning: Retrying in 5ms",
                                 failure, "Warning: Retrying in 5ms", failure,
                                 "Warning: MulticastReader unable to initialise" };
        QCOMPARE(m_log->lines().filter(kWarnings), once);

        // An interface coming up starts afresh.
        m_log->clear();
        // InterfaceUp restarts the sequence from the beginning: a second NetworkError and the same
        // lines.
        reader.InterfaceUp();
        QTRY_COMPARE(networkError.count(), 2);
        QCOMPARE(m_log->lines().filter(kWarnings), once);
    }

    void interfaceUpLeavesAWorkingSetUpAlone()
    {
        MulticastReader reader(m_handler.get(), loopbackSettings());
        QVERIFY(reader.InitNetwork(freeUdpPort()));
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        QVERIFY(sender.InitSocket());
        m_log->clear();

        // With the reader joined and the sender bound, InterfaceUp logs nothing and keeps both
        // working.
        reader.InterfaceUp();
        sender.InterfaceUp();
        QTest::qWait(scaledMs(30));
        QVERIFY(m_log->lines().isEmpty());
        QVERIFY(reader.hasJoined());
        QVERIFY(sender.isBound());
    }

private:
    // The sandbox and store live for the whole test case; the handler and log are remade for each
    // test.
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<RecordingHandler> m_handler;
    std::unique_ptr<LogCapture> m_log;
};

QTEST_GUILESS_MAIN(TestMulticast)
#include "tst_multicast.moc"
