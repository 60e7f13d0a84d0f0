// The display network for real, inside a private network namespace made for this test
// alone: a veth pair with v0 on 172.16.1.5/16, the real group and ports. Nothing leaves
// the namespace. Where the machine refuses a namespace, every test skips.

#include "data/DataStore.h"
#include "network/MulticastReader.h"
#include "network/MulticastSender.h"
#include "network/NetlinkReader.h"
#include "network/NetworkUtils.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/StoreSandbox.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

namespace {

// Set once in main, before QCoreApplication exists, to the reason enterPrivateNetwork gives for
// refusing a namespace; init skips every test whenever it holds any text.
QString g_refused;

// Runs the ip tool and waits for it to finish. Only exit code 0 counts as success, so a tool that
// cannot be started (QProcess::execute gives -2) or that crashes (-1) also gives false.
bool ip(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("ip"), args) == 0;
}

// Keeps every datagram the reader hands over instead of parsing it, so a test can check the raw
// bytes, the source address and the receiving port. The three lists grow together: index i of each
// describes the same datagram.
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
        datagrams << datagram;
        sources << sourceAddress;
        ports << receivingPort;
    }
    QList<QByteArray> datagrams;
    QList<quint32> sources;
    QList<quint16> ports;
};

} // namespace

class TestNetworkNamespace : public QObject
{
    Q_OBJECT

private slots:
    // Skips before anything is built when the namespace was refused. Otherwise each test gets a
    // fresh sandbox and store, which cleanup drops in the reverse order.
    void init()
    {
        if (!g_refused.isEmpty())
            QSKIP(qPrintable(g_refused));
        m_sandbox = std::make_unique<StoreSandbox>();
        m_store = std::make_unique<DataStore>();
    }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    void datagramsTravelTheRealGroup()
    {
        DisplayNetworkSettings settings; // 172.16.0.0/16 and 225.0.0.37
        // A short retry delay, so that a join attempted before v0 is ready can be tried again
        // within QTRY_VERIFY's wait.
        settings.retryDelayMs = 20;
        RecordingHandler handler(m_store.get());
        MulticastReader reader(&handler, settings);
        reader.InitNetwork(KVProtocol::cPortFastnet);
        QTRY_VERIFY(reader.hasJoined()); // the veth may still be getting its carrier
        MulticastSender sender(m_store.get(), nullptr, settings);
        QVERIFY(sender.InitSocket());
        // InitSocket has filled the store with v0's address. The expected instance, 5, equals that
        // address's last octet.
        QCOMPARE(m_store->GetIPAddress(), QStringLiteral("172.16.1.5"));
        QCOMPARE(m_store->GetInstance(), 5);

        QByteArray frame = DatagramBytes::fastnetFrame(0xFF, 0x6F, 0xC9, QByteArray("\x01", 1));
        QVERIFY(sender.SendFastnetMessage(frame, KVProtocol::cPortFastnet));

        QTRY_COMPARE(handler.datagrams.size(), 1);
        // The first 16 delivered bytes come before the frame, so only the rest must equal what was
        // given to SendFastnetMessage.
        QCOMPARE(handler.datagrams.at(0).mid(16), frame);
        // The source is the namespace's own address, because the sender and the reader share the
        // one host.
        QCOMPARE(handler.sources.at(0), QHostAddress(QStringLiteral("172.16.1.5")).toIPv4Address());
        QCOMPARE(handler.ports.at(0), KVProtocol::cPortFastnet);
    }

    void theInternalInterfaceIsTheOneOnTheSubnet()
    {
        LogCapture log;
        // Retried because, until v0 reports running, the search passes it over and returns its
        // fallback name instead.
        QTRY_COMPARE(QString::fromStdString(NetworkUtils::GetInternalInterfaceName()), QStringLiteral("v0"));
    }

    void aLinkComingUpIsReportedOnTheGuiThread()
    {
        // Allocated on the heap because deleteLater on the thread's finished signal frees it. The
        // test never deletes it itself.
        auto *reader = new NetlinkReader();
        QThread thread;
        reader->moveToThread(&thread);
        connect(&thread, &QThread::started, reader, &NetlinkReader::NetlinkThread);
        connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
        QList<QThread *> seenOn;
        // The reader lives on the worker thread and `this` on the main thread, so this lambda runs
        // queued on the main thread; the recorded thread proves it.
        connect(reader, &NetlinkReader::InterfaceUp, this, [&] { seenOn << QThread::currentThread(); });
        LogCapture log;
        thread.start();
        QTest::qWait(50); // the loop is reading before the change

        // v1 is bounced down and then up, so the reader sees both changes; the log check below
        // expects the down step.
        QVERIFY(ip({ "link", "set", "v1", "down" }));
        QVERIFY(ip({ "link", "set", "v1", "up" }));

        QTRY_VERIFY(!seenOn.isEmpty());
        QCOMPARE(seenOn.first(), QThread::currentThread());
        // The down step is logged with the interface's flags at that moment.
        QVERIFY(log.lines().contains("Info: Interface v1: MULTICAST,DOWN"));

        // Stopped and waited for, up to 5 s, before `thread` goes out of scope, because destroying
        // a QThread that is still running aborts the program.
        thread.requestInterruption();
        thread.quit();
        QVERIFY(thread.wait(5000));
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread of the test lives in the namespace.
    g_refused = enterPrivateNetwork();
    // Created only after the namespace is entered, so that every thread the application starts
    // already lives inside it.
    QCoreApplication app(argc, argv);
    TestNetworkNamespace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networknamespace.moc"
