/*
 * Drives ProtocolHandler and ProtocolCompiler with native datagrams of class 'A' and checks
 * several behaviours: which messages are counted and handled, how key~value service texts become
 * signals and store calls, how binary field records decode, and the exact bytes of the built
 * status message. NativeStore and FixedStatistics answer the handler's and compiler's questions
 * from plain fields that each test sets before acting and reads back afterwards. RecordingSender
 * receives whatever the handler sends; the timer test reads its statusMessages count. init builds
 * a fresh sandbox, store, sender and handler and zeroes the two static message counters, which
 * would otherwise carry over between tests.
 */
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "network/MulticastSender.h"
#include "network/ProtocolCompiler.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/StoreSandbox.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using DatagramBytes::Fields;

namespace {

// The store facts the native messages read, and the calls they make.
class NativeStore : public DataStore
{
public:
    // Every override only returns or records a public field, so a test sets the store's answers
    // first and inspects lighting afterwards.
    bool UseNetworkLighting() override { return networkLighting; }
    void SetLightingLevel(unsigned char level, QString source) override
    {
        // Each call is appended, so a test can tell one call from none or several; the level is
        // widened to int to match the data column.
        lighting << qMakePair(int(level), source);
    }
    qint64 GetUptime() override { return uptimeMs; }
    unsigned short GetOSVersion() override { return osVersion; }

    // Defaults to true, so lighting messages take effect unless a row turns this off.
    bool networkLighting = true;
    QList<QPair<int, QString>> lighting;
    qint64 uptimeMs = 0;
    unsigned short osVersion = 0;
};

// Fixed board readings for the status message.
class FixedStatistics : public Statistics
{
public:
    FixedStatistics()
        : Statistics(nullptr)
    {
    }
    // Each reading is returned exactly as set, including the negative, out-of-range and NaN values
    // used below.
    double getInternalTemperature() override { return temperature; }
    double getHumidity() override { return humidity; }
    double getVoltage() override { return voltage; }
    double temperature = 0;
    double humidity = 0;
    double voltage = 0;
};

constexpr quint32 kHub = 0xAC100001; // 172.16.0.1

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Fills in class 'A' with the given type and subtype and a record count of 2 unless the caller
// passes its own; every other header field keeps the Fields default.
Fields native(char type, quint8 subtype = 0, quint8 records = 2)
{
    Fields f;
    f.protocolClass = 'A';
    f.type = type;
    f.subtype = subtype;
    f.records = records;
    return f;
}

// 1 May 2024, 10:30:05.250 local time: 37805250 ms since midnight.
qint64 morning()
{
    return QDateTime(QDate(2024, 5, 1), QTime(10, 30, 5, 250)).toMSecsSinceEpoch();
}

} // namespace

class TestNativeMessages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<NativeStore> m_store;
    std::unique_ptr<RecordingSender> m_sender;
    std::unique_ptr<ProtocolHandler> m_handler;

    // Builds one datagram from header fields and payload and hands it to the handler as coming
    // from kHub, received on port (2031 unless a test gives another).
    void receive(const Fields &fields, const QByteArray &payload, quint16 port = 2031)
    {
        QByteArray datagram = DatagramBytes::make(fields, payload);
        m_handler->HandleMessage(datagram, kHub, 5000, port);
    }
    // The payload is taken by value so data() gives a writable buffer for the unsigned char
    // pointer without touching the caller's bytes; count caps the records tried, the size caps the
    // bytes read.
    QList<Element> decode(int count, QByteArray payload)
    {
        QList<Element> out;
        m_handler->ProcessFieldData(count, int(payload.size()),
                                    reinterpret_cast<unsigned char *>(payload.data()), out);
        return out;
    }

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_store = std::make_unique<NativeStore>();
        // Instance 5 is the one the acceptance rows address as this display's own.
        m_store->SetInstance(5);
        m_sender = std::make_unique<RecordingSender>(m_store.get());
        m_handler = std::make_unique<ProtocolHandler>(m_store.get(), m_sender.get());
        ProtocolHandler::g_KVPMessages_Rxd = 0;
        MulticastSender::g_KVPMessages_Sent = 0;
    }
    void cleanup()
    {
        // Handler first, then the sender and store it was given pointers to, so nothing outlives
        // what it points at.
        m_handler.reset();
        m_sender.reset();
        m_store.reset();
        m_sandbox.reset();
    }

    // A message counts toward g_KVPMessages_Rxd only when addressed to type 40 at instance 5 or to
    // 255/255; type 14 data is handled from any instance without being counted, non-data to type
    // 14 is ignored, and a 0xFFFF length is dropped before either step.
    void acceptance_data()
    {
        QTest::addColumn<int>("recipientId");
        QTest::addColumn<int>("recipientInstance");
        QTest::addColumn<char>("type");
        QTest::addColumn<int>("payloadLength"); // -1: the real one
        QTest::addColumn<bool>("counted");
        QTest::addColumn<bool>("handled");
        QTest::newRow("display type, this instance") << 40 << 5 << 'D' << -1 << true << true;
        QTest::newRow("everyone") << 255 << 255 << 'D' << -1 << true << true;
        QTest::newRow("display type, another instance") << 40 << 6 << 'D' << -1 << false << false;
        QTest::newRow("remote data type, any instance") << 14 << 9 << 'D' << -1 << false << true;
        QTest::newRow("remote data type, not data") << 14 << 255 << 'S' << -1 << false << false;
        QTest::newRow("another type") << 7 << 255 << 'D' << -1 << false << false;
        QTest::newRow("status message to us") << 255 << 255 << 'W' << -1 << true << false;
        QTest::newRow("length 0xFFFF") << 255 << 255 << 'D' << 0xFFFF << false << false;
    }
    void acceptance()
    {
        QFETCH(int, recipientId);
        QFETCH(int, recipientInstance);
        QFETCH(char, type);
        QFETCH(int, payloadLength);
        QFETCH(bool, counted);
        QFETCH(bool, handled);
        // One record, the same field that raises contact_closure1 in fieldEffectsInOrder, so a
        // handled message shows as exactly one emission.
        Fields f = native(type, 0, 1);
        f.recipientId = quint8(recipientId);
        f.recipientInstance = quint8(recipientInstance);
        f.payloadLength = payloadLength;
        QSignalSpy closure(m_handler.get(), &ProtocolHandler::contact_closure1);

        receive(f,
                hex("910910"
                    "01"));

        QCOMPARE(ProtocolHandler::g_KVPMessages_Rxd, counted ? 1u : 0u);
        QCOMPARE(closure.count(), handled ? 1 : 0);
    }

    // The braces must hold exactly two '~' parts, or no signal is sent; the key is never checked,
    // and only the values on, 1 and enabled, in that case, show the splash, anything else hides
    // it.
    void toggleSplash_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("shown"); // -1: no signal
        QTest::newRow("on") << QByteArray("{TS~on}") << 1;
        QTest::newRow("1") << QByteArray("{TS~1}") << 1;
        QTest::newRow("enabled") << QByteArray("{TS~enabled}") << 1;
        QTest::newRow("ON is case sensitive") << QByteArray("{TS~ON}") << 0;
        QTest::newRow("off") << QByteArray("{TS~off}") << 0;
        QTest::newRow("key not looked at") << QByteArray("{XY~true}") << 1;
        QTest::newRow("three parts") << QByteArray("{TS~1~2}") << -1;
        QTest::newRow("no value") << QByteArray("{TS}") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void toggleSplash()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, shown);
        QSignalSpy toggled(m_handler.get(), &ProtocolHandler::PH_ToggleScreensaver);
        // Subtype 20 arriving on port 2050, the port SendSplashMessage uses in tst_nativesending.
        receive(native('S', 20), payload, 2050);
        QCOMPARE(toggled.count(), shown < 0 ? 0 : 1);
        if (shown >= 0)
            QCOMPARE(toggled.first().first().toBool(), shown == 1);
    }

    // The key must be exactly LI and the value plain digits without sign or blanks; parts after
    // the value are ignored, only the low 8 bits reach the store (260 - 256 = 4), and nothing is
    // set while network lighting is off.
    void lighting_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("networkLighting");
        QTest::addColumn<int>("level"); // -1: nothing set
        QTest::newRow("level 2") << QByteArray("{LI~2}") << true << 2;
        QTest::newRow("extra part") << QByteArray("{LI~2~9}") << true << 2;
        QTest::newRow("low 8 bits") << QByteArray("{LI~260}") << true << 4;
        QTest::newRow("key in lower case") << QByteArray("{li~2}") << true << -1;
        QTest::newRow("not a number") << QByteArray("{LI~x}") << true << -1;
        QTest::newRow("signed") << QByteArray("{LI~+2}") << true << -1;
        QTest::newRow("blank") << QByteArray("{LI~ 2}") << true << -1;
        QTest::newRow("longer key") << QByteArray("{LIx~2}") << true << -1;
        QTest::newRow("network lighting off") << QByteArray("{LI~2}") << false << -1;
    }
    void lighting()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, networkLighting);
        QFETCH(int, level);
        m_store->networkLighting = networkLighting;
        // Subtype 21 on the default port.
        receive(native('S', 21), payload);
        QCOMPARE(m_store->lighting.size(), level < 0 ? 0 : 1);
        if (level >= 0)
            QCOMPARE(m_store->lighting.first(),
                     qMakePair(level, QStringLiteral("Korvel Protocol")));
    }

    void serialTextReachesTheMenuUnchanged()
    {
        QSignalSpy serial(m_handler.get(), &ProtocolHandler::RemoteDisplaySerial);
        // Sender type 40 must come out as SENDER_ID_DISPLAY, and the whole payload, bytes after
        // the closing brace included, must reach RemoteDisplaySerial as unparsed text.
        Fields f = native('S', 4);
        f.senderId = 40;
        f.senderInstance = 23;
        receive(f, QByteArray("{SN~AB1}2~"));
        QCOMPARE(serial.count(), 1);
        QCOMPARE(serial.first().at(0).value<eSenderId>(), SENDER_ID_DISPLAY);
        QCOMPARE(serial.first().at(1).value<uchar>(), uchar(23));
        QCOMPARE(serial.first().at(2).toString(), QStringLiteral("{SN~AB1}2~"));
    }

    // Each record is a little-endian identifier, a format byte and a value. In these rows the
    // format's upper four bits match the value's byte count and 0x08 separates signed from
    // unsigned, except that one-byte values stay unsigned. Decoding stops after count records or
    // at the first record the bytes cannot complete, keeping the earlier elements.
    void fieldDecoding_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<qint64>>("values"); // identifier, format, value per field
        QTest::newRow("one byte is unsigned even when signed")
            << 1 << hex("010018ff") << QList<qint64> { 1, 0x18, 255 };
        QTest::newRow("two bytes signed")
            << 1 << hex("010028ffff") << QList<qint64> { 1, 0x28, -1 };
        QTest::newRow("two bytes unsigned")
            << 1 << hex("010020ffff") << QList<qint64> { 1, 0x20, 65535 };
        QTest::newRow("four bytes signed")
            << 1 << hex("010048feffffff") << QList<qint64> { 1, 0x48, -2 };
        QTest::newRow("eight bytes") << 1
                                     << hex("03fe80"
                                            "0102030405060708")
                                     << QList<qint64> { 0xFE03, 0x80, 0x0807060504030201 };
        // The three-byte value decodes as 0, yet the next record is still read from the right
        // offset.
        QTest::newRow("odd size counts for the offset") << 2
                                                        << hex("010030aabbcc"
                                                               "020010"
                                                               "07")
                                                        << QList<qint64> { 1, 0x30, 0, 2, 0x10, 7 };
        // An identifier above 0xFEFF takes only its two bytes, with no format or value, and adds
        // no element.
        QTest::newRow("identifier above 0xFEFF is two bytes")
            << 3
            << hex("91091001"
                   "05ff"
                   "92091000")
            << QList<qint64> { 0x0991, 0x10, 1, 0x0992, 0x10, 0 };
        QTest::newRow("count larger than the records")
            << 9 << hex("01001005") << QList<qint64> { 1, 0x10, 5 };
        QTest::newRow("count smaller stops early") << 1
                                                   << hex("01001005"
                                                          "02001006")
                                                   << QList<qint64> { 1, 0x10, 5 };
        QTest::newRow("value cut short ends decoding") << 3
                                                       << hex("01001005"
                                                              "020040aabb")
                                                       << QList<qint64> { 1, 0x10, 5 };
        QTest::newRow("format byte missing") << 2
                                             << hex("01001005"
                                                    "0200")
                                             << QList<qint64> { 1, 0x10, 5 };
        QTest::newRow("half an identifier") << 2
                                            << hex("01001005"
                                                   "02")
                                            << QList<qint64> { 1, 0x10, 5 };
        // An empty payload yields nothing, whatever the count.
        QTest::newRow("no bytes") << 4 << QByteArray() << QList<qint64> {};
    }
    void fieldDecoding()
    {
        QFETCH(int, count);
        QFETCH(QByteArray, payload);
        QFETCH(QList<qint64>, values);
        QList<qint64> decoded;
        // Flattening each element to three numbers lets one QCOMPARE check the whole row; a
        // missing or extra element shows as a length difference.
        for (const Element &e : decode(count, payload))
            decoded << e.identifier << e.format << e.value;
        QCOMPARE(decoded, values);
    }

    void fieldEffectsInOrder()
    {
        QSignalSpy registration(m_store.get(), &DataStore::TimestampUpdate);
        QSignalSpy epoch(m_store.get(), &DataStore::TimestampEpochUpdate);
        // Both lambdas append to one list, so the comparison checks the order across the two
        // signals, not just that each fired.
        QList<QString> closures;
        connect(m_handler.get(), &ProtocolHandler::contact_closure1, this,
                [&](bool closed) { closures << QStringLiteral("1:%1").arg(closed); });
        connect(m_handler.get(), &ProtocolHandler::contact_closure2, this,
                [&](bool closed) { closures << QStringLiteral("2:%1").arg(closed); });

        receive(native('D', 0, 5),
                hex("91091001"
                    "05ff"
                    "92091000"
                    "03fe4078563412"
                    "02fe80"
                    "00e40b5402000000"));

        QCOMPARE(closures, (QList<QString> { "1:1", "2:0" }));
        QCOMPARE(registration.count(), 1);
        QCOMPARE(epoch.count(), 1);
        QCOMPARE(epoch.first().first().toLongLong(), 10000000000LL);
    }

    void statusMessage()
    {
        // Fixed wall time, readings, uptime, OS version and counters make every byte of the
        // message predictable.
        m_sandbox->clock.setWall(morning());
        FixedStatistics statistics;
        statistics.temperature = 23.47;
        statistics.humidity = 45.9;
        statistics.voltage = 12.3;
        m_store->uptimeMs = 3600999;
        m_store->osVersion = 7;
        ProtocolCompiler compiler(m_store.get(), &statistics);
        ProtocolHandler::g_KVPMessages_Rxd = 5;
        MulticastSender::g_KVPMessages_Sent = 7;

        // The leading byte shows that BuildStatusMessage appends to the buffer instead of
        // replacing it, hence the size 1 + 91 below.
        QByteArray out("x");
        QVERIFY(compiler.BuildStatusMessage(out));

        const QByteArray expected = "x"
            + hex("4101"
                  "c2dc4002"
                  "01"
                  "28"
                  "05"
                  "ffff"
                  "57"
                  "00"
                  "0b"
                  "4b00")
            + hex("0dff") + "Version: 1.22"
            + hex("005140"
                  "05000000"
                  "015140"
                  "07000000"
                  "025121"
                  "ea00"
                  "035141"
                  "2d000000"
                  "045121"
                  "7b00"
                  "055140"
                  "00000000"
                  "205140"
                  "100e0000"
                  "215120"
                  "0100"
                  "325120"
                  "0700"
                  "335120"
                  "0300");
        // Comparing spaced hex makes a failure point at the differing byte.
        QCOMPARE(out.toHex(' '), expected.toHex(' '));
        QCOMPARE(out.size(), 1 + 91);
        // Building the message clears both global counters, so each status message reports only
        // what came since the one before.
        QCOMPARE(ProtocolHandler::g_KVPMessages_Rxd, 0u);
        QCOMPARE(MulticastSender::g_KVPMessages_Sent, 0u);
    }

    void statusReadingsBelowZeroAndAbove16Bits()
    {
        FixedStatistics statistics;
        statistics.temperature = -45;
        statistics.humidity = 70000;
        statistics.voltage = qQNaN();
        ProtocolCompiler compiler(m_store.get(), &statistics);
        QByteArray out;
        compiler.BuildStatusMessage(out);
        // Skips the 16 header bytes and the 15 that carry the version text, laid out as in
        // statusMessage; offsets 14, 19 and 26 then land on the third, fourth and fifth field
        // records, of 5, 7 and 5 bytes.
        const QByteArray fields = out.mid(16 + 15);
        // A negative temperature and a NaN voltage both come out as zero.
        QCOMPARE(fields.mid(14, 5).toHex(), QByteArray("0251210000"));
        QCOMPARE(fields.mid(19, 7).toHex(), QByteArray("03514170110000")); // 70000 & 0xFFFF
        QCOMPARE(fields.mid(26, 5).toHex(), QByteArray("0451210000"));
    }

    void statusTimersStartTwoSecondsAfterConstruction()
    {
        // The handler owns three QTimer children; the test takes the first as the startup timer
        // and the second as the status timer, relying on the order findChildren returns them in.
        const QList<QTimer *> timers = m_handler->findChildren<QTimer *>();
        QCOMPARE(timers.size(), 3);
        QTimer *startup = timers.at(0);
        QTimer *status = timers.at(1);
        QVERIFY(startup->isActive());
        QCOMPARE(startup->interval(), 1000);
        QVERIFY(!status->isActive());

        // Calling TimerExpired directly does what the one-second startup timer would: it stops
        // that timer and starts the repeating one-second status timer, so status sending begins
        // two seconds after construction.
        m_handler->TimerExpired();
        QVERIFY(!startup->isActive());
        QVERIFY(status->isActive());
        QCOMPARE(status->interval(), 1000);
        QVERIFY(!status->isSingleShot());
        // Starting the status timer sends nothing by itself.
        QCOMPARE(m_sender->statusMessages, 0);

        // A 1 ms interval lets QTRY_VERIFY see repeated sends well inside its timeout.
        status->setInterval(1);
        QTRY_VERIFY(m_sender->statusMessages >= 2);
    }
};

QTEST_GUILESS_MAIN(TestNativeMessages)
#include "tst_nativemessages.moc"
