/*
 * Feeds netlink datagrams to NetlinkReader::HandleDatagram and checks three results: the log lines
 * it writes, how many link messages report an interface as up, and whether a done message ended
 * the walk. Most datagrams are recorded kernel messages read from files. message and withLength
 * build or damage headers by hand to show that truncated, overrunning or too-short records are
 * skipped with no log line. HandleDatagram resolves interface indexes through a function, given
 * here by kInterfaces. The last test runs the reader's own loop on a QThread over a socketpair and
 * checks that InterfaceUp arrives on the test thread.
 */
#include "network/NetlinkReader.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Kernel messages recorded in a private network namespace (see netlink/record.py).
QByteArray recorded(const QString &name)
{
    // The directory comes from the ZELVO_NETLINK_RECORDINGS build macro; a missing file stops the
    // whole run through qFatal instead of failing one row.
    QFile file(QStringLiteral(ZELVO_NETLINK_RECORDINGS "/") + name + QStringLiteral(".bin"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recording %s", qPrintable(name));
    return file.readAll();
}

// Indexes of the interfaces in the recordings; an index not listed maps to an empty name through
// QMap::value.
const QMap<int, QString> kInterfaces { { 1, "lo" }, { 2, "v1" }, { 3, "v0" } };

QString knownInterface(int index)
{
    return kInterfaces.value(index);
}

// A bare netlink message of a type, with room for a family header of extra bytes.
QByteArray message(quint16 type, int extra = 0)
{
    // All zero except the total length at offset 0 and the type at offset 4, both little-endian;
    // message(1) is 16 bytes stating length 16.
    QByteArray bytes(16 + extra, '\0');
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data());
    qToLittleEndian<quint16>(type, bytes.data() + 4);
    return bytes;
}

// Rewrites only the length field, so the stated length can differ from the real size, as the
// malformed rows need.
QByteArray withLength(QByteArray bytes, quint32 length)
{
    qToLittleEndian<quint32>(length, bytes.data());
    return bytes;
}

} // namespace

class TestNetlink : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_log = std::make_unique<LogCapture>(); }
    void cleanup() { m_log.reset(); }

    void recordedMessages_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("interfacesUp");

        // interfacesUp counts link messages that report the interface up, carrier or not; down,
        // deletion, address and route messages add nothing.
        QTest::newRow("loopback up") << recorded("newlink-lo-up")
                                     << QStringList { "Info: Interface lo: LOWER_UP,RUNNING,UP" } << 1;
        QTest::newRow("up without carrier") << recorded("newlink-v0-up-no-carrier")
                                            << QStringList { "Info: Interface v0: MULTICAST,UP" } << 1;
        QTest::newRow("up and running") << recorded("newlink-v1-running")
                                        << QStringList { "Info: Interface v1: LOWER_UP,MULTICAST,RUNNING,UP" } << 1;
        QTest::newRow("down") << recorded("newlink-v1-down") << QStringList { "Info: Interface v1: MULTICAST,DOWN" } << 0;
        QTest::newRow("link deleted") << recorded("dellink-v0") << QStringList { "Info: RTM_DELLINK on interface v0" } << 0;
        QTest::newRow("address added, local and address")
                << recorded("newaddr-v0")
                << QStringList { "Info: Address \"172.16.39.5\" added to interface \"v0\"",
                                 "Info: Address \"172.16.39.5\" added to interface \"v0\"" }
                << 0;
        QTest::newRow("address removed")
                << recorded("deladdr-v0")
                << QStringList { "Info: Address \"172.16.39.5\" removed from interface \"v0\"",
                                 "Info: Address \"172.16.39.5\" removed from interface \"v0\"" }
                << 0;
        QTest::newRow("route added") << recorded("newroute-v0")
                                     << QStringList { "Info: Route \"10.9.0.0\" added to added on interface \"v0\"" } << 0;
        QTest::newRow("route removed")
                << recorded("delroute-v0")
                << QStringList { "Info: Route \"10.9.0.0\" removed from added on interface \"v0\"" } << 0;
        // Messages are walked back to back within one datagram: up, down, running gives 2.
        QTest::newRow("three link messages in one datagram")
                << recorded("newlink-lo-up") + recorded("newlink-v1-down") + recorded("newlink-v1-running")
                << QStringList { "Info: Interface lo: LOWER_UP,RUNNING,UP", "Info: Interface v1: MULTICAST,DOWN",
                                 "Info: Interface v1: LOWER_UP,MULTICAST,RUNNING,UP" }
                << 2;
        QTest::newRow("unhandled type") << message(1) << QStringList { "Info: Unhandled netlink message 1" } << 0;
    }
    void recordedMessages()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, lines);
        QFETCH(int, interfacesUp);

        const auto outcome = NetlinkReader::HandleDatagram(datagram, knownInterface);

        QCOMPARE(m_log->lines(), lines);
        QCOMPARE(outcome.interfacesUp, interfacesUp);
        // None of these datagrams carries a done message.
        QVERIFY(!outcome.done);
    }

    // The lookup returns an empty name, yet the line still names v0, so for a deleted link the
    // name is read from the message itself.
    void aGoneInterfaceIsNamedByItsMessage()
    {
        (void)NetlinkReader::HandleDatagram(recorded("dellink-v0"), [](int) { return QString(); });
        QCOMPARE(m_log->lines(), QStringList { "Info: RTM_DELLINK on interface v0" });
    }

    // Nothing outside the bytes received is read, and nothing malformed is reported.
    void malformedMessages_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("interfacesUp");

        const QByteArray link = recorded("newlink-v1-running");
        // Keeping 28 bytes leaves the 16-byte header and only part of what follows, with the
        // length field rewritten to agree.
        QTest::newRow("link message without its family header")
                << withLength(link.left(28), 28) << QStringList {} << 0;
        QTest::newRow("message longer than the datagram") << link.left(200) << QStringList {} << 0;
        QTest::newRow("message shorter than a header") << withLength(link, 12) << QStringList {} << 0;
        // Under 16 bytes there is no whole header to read.
        QTest::newRow("fewer than 16 bytes") << link.left(15) << QStringList {} << 0;
        QTest::newRow("address message without its family header")
                << withLength(recorded("newaddr-v0").left(22), 22) << QStringList {} << 0;

        QByteArray address = recorded("newaddr-v0");
        qToLittleEndian<quint16>(200, address.data() + 24); // first attribute overruns the message
        QTest::newRow("attribute longer than its message") << address << QStringList {} << 0;

        QByteArray shortAddress = message(20, 8 + 6);
        qToLittleEndian<quint16>(6, shortAddress.data() + 24); // an address of two bytes
        qToLittleEndian<quint16>(1, shortAddress.data() + 26);
        QTest::newRow("address attribute too short for an address") << shortAddress << QStringList {} << 0;

        // A type 2 message with a zero code comes first; the valid link message after it must not
        // be logged, and the warning ends with the text of error 0.
        QTest::newRow("error skips the rest of the datagram")
                << message(2, 4) + link
                << QStringList { QStringLiteral("Warning: NETLINK message error ") + QString::fromLocal8Bit(strerror(0)) } << 0;
    }
    void malformedMessages()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, lines);
        QFETCH(int, interfacesUp);

        // Cleared so the error row sees a zero code wherever the warning text takes it from.
        errno = 0;
        const auto outcome = NetlinkReader::HandleDatagram(datagram, knownInterface);

        QCOMPARE(m_log->lines(), lines);
        QCOMPARE(outcome.interfacesUp, interfacesUp);
    }

    void doneEndsTheWalk()
    {
        // Type 3 between two link messages stops the walk: only the first is logged and counted,
        // and done is set.
        const auto outcome = NetlinkReader::HandleDatagram(
                recorded("newlink-v1-running") + message(3) + recorded("newlink-lo-up"), knownInterface);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.interfacesUp, 1);
        QCOMPARE(m_log->lines().size(), 1);
    }

    void theThreadReportsThroughAQueuedSignal()
    {
        // The reader gets one end of a datagram socketpair and the test writes a whole datagram
        // into the other.
        int sockets[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sockets), 0);
        auto *reader = new NetlinkReader(sockets[0]);
        QThread thread;
        reader->moveToThread(&thread);
        connect(&thread, &QThread::started, reader, &NetlinkReader::NetlinkThread);
        // The reader is deleted on its own thread once that thread finishes.
        connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
        QList<QThread *> seenOn;
        // The lambda's context is the test object on the main thread, so the reader's emission is
        // queued and runs here, which seenOn records.
        connect(reader, &NetlinkReader::InterfaceUp, this, [&] { seenOn << QThread::currentThread(); });
        thread.start();

        const QByteArray datagram = recorded("newlink-v1-running") + recorded("newlink-v1-down")
                + recorded("newlink-v0-up-no-carrier");
        QCOMPARE(::write(sockets[1], datagram.constData(), size_t(datagram.size())), datagram.size());

        // Of the three link messages, running and up-without-carrier report up, so two signals
        // arrive.
        QTRY_COMPARE(seenOn.size(), 2);
        QCOMPARE(seenOn, (QList<QThread *> { QThread::currentThread(), QThread::currentThread() }));

        // Interruption and quit are both requested, then the thread is given up to 5000 ms to
        // stop.
        thread.requestInterruption();
        thread.quit();
        QVERIFY(thread.wait(5000));
        ::close(sockets[1]);
    }

private:
    std::unique_ptr<LogCapture> m_log;
};

QTEST_GUILESS_MAIN(TestNetlink)
#include "tst_netlink.moc"
