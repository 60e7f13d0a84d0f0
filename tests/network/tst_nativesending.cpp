/*
 * Binds a real MulticastSender with InitSocket and catches what it sends with MulticastReader
 * objects on the ports it targets, checking each datagram's receiving port, the addressing bytes
 * of its header and the text after the 16-byte header. Every reader passes what it receives to one
 * Tap, which keeps only datagrams starting with 'A' together with the port they came in on. Each
 * test listens before binding so that anything the sender emits on binding is caught. Without
 * InitSocket every send fails, logs a warning and leaves the received-message count alone.
 */
#include "data/DataStore.h"
#include "network/MulticastReader.h"
#include "network/MulticastSender.h"
#include "network/ProtocolHandler.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkFixtures.h"
#include "tests/support/StoreSandbox.h"

#include <QTest>

// The display's own native datagrams, sent by a real socket round the loopback
// interface to readers on the display network's fixed ports.

namespace {

// Keeps the native datagrams that reach a reader (the other tests on the machine may
// send Fastnet datagrams to the same ports).
class Tap : public ProtocolHandler
{
public:
    explicit Tap(DataStore *store)
        : ProtocolHandler(store, nullptr)
    {
    }
    // Replaces the base handling entirely: source address and port are ignored, and anything not
    // starting with 'A' is dropped, so unrelated traffic on the same ports leaves the counts
    // alone.
    void HandleMessage(QByteArray &datagram, unsigned int, unsigned short,
                       unsigned short receivingPort) override
    {
        if (datagram.startsWith('A'))
            received << qMakePair(receivingPort, datagram);
    }
    QList<QPair<quint16, QByteArray>> received;
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Header bytes 7 to 15: sender, instance, recipient, type, subtype, records, length.
QByteArray addressing(const QByteArray &datagram)
{
    return datagram.mid(7, 9);
}

} // namespace

class TestNativeSending : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<Tap> m_tap;
    std::unique_ptr<LogCapture> m_log;
    QList<std::shared_ptr<MulticastReader>> m_readers;

    void listen(quint16 port)
    {
        // Each reader holds the Tap as its handler and keeps its socket open only while alive, so
        // it is kept in m_readers until cleanup.
        auto reader = std::make_shared<MulticastReader>(m_tap.get(), loopbackSettings());
        QVERIFY(reader->InitNetwork(port));
        m_readers << reader;
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_store = std::make_unique<DataStore>();
        m_tap = std::make_unique<Tap>(m_store.get());
        ProtocolHandler::g_KVPMessages_Rxd = 0;
        MulticastSender::g_KVPMessages_Sent = 0;
        m_log = std::make_unique<LogCapture>();
    }
    void cleanup()
    {
        // Readers go first because they hold a raw pointer to the Tap that is reset next.
        m_readers.clear();
        m_log.reset();
        m_tap.reset();
        m_store.reset();
        m_sandbox.reset();
    }

    // The registration text is cut to 39 bytes, so a 40-character serial gives {RE~ plus 35
    // characters, 4 + 35 = 39.
    void registrationWhenTheSocketBinds_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("serial, address, instance")
            << "AB123456789" << QByteArray("{RE~AB123456789,127.0.0.1,1}");
        QTest::newRow("cut at 39 characters")
            << QString(40, QLatin1Char('S')) << QByteArray("{RE~") + QByteArray(35, 'S');
    }
    void registrationWhenTheSocketBinds()
    {
        QFETCH(QString, serial);
        QFETCH(QByteArray, text);
        listen(2031);
        // Set before InitSocket, which sends the first registration by itself.
        m_store->SetSerialNumber(serial);
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());

        QVERIFY(sender.InitSocket());

        QTRY_COMPARE(m_tap->received.size(), 1);
        const QByteArray datagram = m_tap->received.first().second;
        QCOMPARE(m_tap->received.first().first, 2031);
        QCOMPARE(datagram.left(2), QByteArray("A\x01"));
        // The text length goes into the header as one byte followed by zero, which matches only
        // for texts under 256 bytes, as both rows are.
        QCOMPARE(addressing(datagram).toHex(' '),
                 (hex("2801ffff530002") + char(text.size()) + '\0').toHex(' '));
        QCOMPARE(datagram.mid(16), text);

        // Every network time-of-day field registers again.
        QVERIFY(sender.SendRegistration());
        QTRY_COMPARE(m_tap->received.size(), 2);
        QCOMPARE(m_tap->received.at(1).second.mid(16), text);
        // Byte 6 rises by one, modulo 256, from one datagram to the next.
        QCOMPARE(quint8(m_tap->received.at(1).second.at(6)), quint8(datagram.at(6) + 1));
    }

    void statusMessageGoesToTheStatusPort()
    {
        listen(2031);
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        QVERIFY(sender.InitSocket());
        QTRY_COMPARE(m_tap->received.size(), 1); // the registration

        // Also received on port 2031; its size of 91 matches the message built in
        // tst_nativemessages.
        QVERIFY(sender.SendStatusMessage());
        QTRY_COMPARE(m_tap->received.size(), 2);
        const QByteArray status = m_tap->received.at(1).second;
        QCOMPARE(addressing(status).toHex(' '), QByteArray("28 01 ff ff 57 00 0b 4b 00"));
        QCOMPARE(status.size(), 91);
        // The registration went out since the last status message and is counted in it.
        QCOMPARE(status.mid(16 + 15, 7).toHex(' '), QByteArray("00 51 40 00 00 00 00"));
        QCOMPARE(status.mid(16 + 22, 7).toHex(' '), QByteArray("01 51 40 01 00 00 00"));
    }

    void splashToggle_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("show") << true << QByteArray("{TS~1}");
        QTest::newRow("hide") << false << QByteArray("{TS~0}");
    }
    void splashToggle()
    {
        QFETCH(bool, show);
        QFETCH(QByteArray, text);
        // Splash messages arrive on port 2050 with the same addressing for both rows; only the
        // value in the text follows show.
        listen(2050);
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        QVERIFY(sender.InitSocket());

        QVERIFY(sender.SendSplashMessage(show));

        QTRY_COMPARE(m_tap->received.size(), 1);
        const QByteArray datagram = m_tap->received.first().second;
        QCOMPARE(m_tap->received.first().first, 2050);
        QCOMPARE(addressing(datagram).toHex(' '), QByteArray("ff 01 ff ff 53 14 02 06 00"));
        QCOMPARE(datagram.mid(16), text);
    }

    void serialRequestIsABareHeader()
    {
        listen(2040);
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        QVERIFY(sender.InitSocket());

        // Addressed to the given sender type and instance and sent to port 2040 with no payload,
        // so the datagram is the 16-byte header alone.
        QVERIFY(sender.SendSerialRequest(SENDER_ID_DISPLAY, 23));

        QTRY_COMPARE(m_tap->received.size(), 1);
        const QByteArray datagram = m_tap->received.first().second;
        QCOMPARE(m_tap->received.first().first, 2040);
        QCOMPARE(datagram.size(), 16);
        QCOMPARE(addressing(datagram).toHex(' '), QByteArray("28 01 28 17 52 04 00 00 00"));
    }

    void nothingGoesOutBeforeTheBind_data()
    {
        // kind picks which send call the test makes; the status path logs a different warning from
        // the other three.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("warning");
        const QString service
            = QStringLiteral("MulticastSender: Unable to send service message (no socket).");
        QTest::newRow("registration") << 0 << service;
        QTest::newRow("status") << 1 << "MulticastSender: Unable to send message (no socket).";
        QTest::newRow("splash") << 2 << service;
        QTest::newRow("serial request") << 3 << service;
    }
    void nothingGoesOutBeforeTheBind()
    {
        QFETCH(int, kind);
        QFETCH(QString, warning);
        // InitSocket is never called, so the sender has no socket.
        MulticastSender sender(m_store.get(), nullptr, loopbackSettings());
        // A non-zero count lets the test see that a failed status send does not clear it.
        ProtocolHandler::g_KVPMessages_Rxd = 3;

        const bool sent = kind == 0 ? sender.SendRegistration()
            : kind == 1             ? sender.SendStatusMessage()
            : kind == 2             ? sender.SendSplashMessage(true)
                                    : sender.SendSerialRequest(SENDER_ID_DISPLAY, 1);

        QVERIFY(!sent);
        QCOMPARE(m_log->texts(QtWarningMsg), QStringList { warning });
        // A status message that did not go out leaves its counts for the next one.
        QCOMPARE(ProtocolHandler::g_KVPMessages_Rxd, 3u);
    }
};

QTEST_GUILESS_MAIN(TestNativeSending)
#include "tst_nativesending.moc"
