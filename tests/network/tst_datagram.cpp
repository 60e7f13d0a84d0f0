/*
 * Tests the datagram layer on both ends: ProtocolCompiler builds headers and appends payloads, and
 * ProtocolHandler checks, counts and routes incoming datagrams. RecordingHandler overrides the two
 * delivery hooks, so the receive tests see what would have been decoded without decoding it. One
 * DataStore lives for the whole run, while init() makes a new compiler and handler per case and
 * resets the shared received counter. Incoming datagrams are built with the DatagramBytes helpers
 * make, withCheckBytes and fastnetFrame.
 */
#include "data/DataStore.h"
#include "network/ProtocolCompiler.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/StoreSandbox.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace DatagramBytes;

namespace {

// Records what the receive path hands on instead of decoding it.
class RecordingHandler : public ProtocolHandler
{
public:
    // Passes a null second argument to the base, as the other tests in this file do for a plain
    // ProtocolHandler.
    explicit RecordingHandler(DataStore *store)
        : ProtocolHandler(store, nullptr)
    {
    }

    // Stores the payload exactly as the handler cut it, and the length the header announced, so
    // the two can be compared when they differ.
    void HandleKVMessage(const KV_Protocol_Header &header, QByteArrayView payload) override
    {
        natives << payload.toByteArray();
        announcedLengths << header.payloadLength;
    }

    // Each entry holds the bytes the handler passed on, taken at the length it chose; that length
    // is what the acceptance rows check.
    QList<QByteArray> frames;
    // Grows by two entries per frame, the sender id and then the sender instance, so one accepted
    // frame gives a two-item list.
    QList<quint8> senders;
    QList<QByteArray> natives;
    QList<quint16> announcedLengths;

protected:
    // Overrides the real Fastnet decoding, so an accepted frame is only recorded and emits no
    // decoder signals.
    void deliverFastnetFrame(const quint8 *frame, uchar length, eSenderId senderId,
                             uchar senderInstance) override
    {
        frames << QByteArray(reinterpret_cast<const char *>(frame), length);
        senders << quint8(senderId) << senderInstance;
    }
};

// 1 May 2024, 10:30:05.250 local time.
qint64 morning()
{
    // Built in local time, so the epoch value depends on the zone the tests run in; only the
    // sandbox's wall clock is set from it.
    return QDateTime(QDate(2024, 5, 1), QTime(10, 30, 5, 250)).toMSecsSinceEpoch();
}

// Acknowledgement frame reused by most acceptance rows; it counts as received on port 2040.
const QByteArray kAck = fastnetFrame(0xFF, 0x05, 0xFD, QByteArray("\x07", 1));
const QByteArray kData = fastnetFrame(0xFF, 0x05, 0x01, QByteArray::fromHex("4151007b"));
const QByteArray kLighting = fastnetFrame(0xFF, 0x05, 0xC9, QByteArray("\x02", 1));
// Remote display frame; the test further down reads its node, page and channel back from the
// emitted RemoteDisplay value.
const QByteArray kRemoteDisplay = fastnetFrame(0x6F, 0x23, 0xF7, QByteArray::fromHex("0102490000"));

} // namespace

class TestDatagram : public QObject
{
    Q_OBJECT

private slots:
    // One store for every case: only the instance number is read from it.
    void initTestCase()
    {
        // The sandbox must exist before the store is built, so the store starts inside it with the
        // fixed wall time.
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->clock.setWall(morning());
        m_store = std::make_unique<DataStore>();
    }
    void cleanupTestCase()
    {
        // Released in reverse order of creation, so the store is gone before its sandbox.
        m_store.reset();
        m_sandbox.reset();
    }
    void init()
    {
        // Reset here because registrationHeaderOfTheSixthDatagram sets instance 5 on the shared
        // store.
        m_store->SetInstance(3);
        m_compiler = std::make_unique<ProtocolCompiler>(m_store.get(), nullptr);
        m_handler = std::make_unique<RecordingHandler>(m_store.get());
        // The counter is static and shared by every handler instance, so without this reset one
        // case's count would leak into the next.
        ProtocolHandler::g_KVPMessages_Rxd = 0;
    }
    void cleanup()
    {
        m_handler.reset();
        m_compiler.reset();
    }

    void registrationHeaderOfTheSixthDatagram()
    {
        // The instance set here is written into the header; it shows up as 05 in the expected
        // bytes.
        m_store->SetInstance(5);
        uchar scratch[KVProtocol::cHeaderSize];
        // Five throwaway headers move the sequence counter on, so the header built next carries
        // sequence 6 at index 6.
        for (int i = 0; i < 5; ++i)
            m_compiler->BuildHeader('F', scratch, 1, 0, 40, 'D', 0);

        QByteArray payload("{RE~AB123456789,172.16.1.5,5}");
        QByteArray datagram(KVProtocol::cHeaderSize + payload.size(), '\0');
        auto *header = reinterpret_cast<uchar *>(datagram.data());
        // BuildHeader returns the 16-byte header size; AddData then returns the header size plus
        // the payload it appended.
        QCOMPARE(m_compiler->BuildHeader('A', header, 1, quint16(payload.size()), 40, 'S', 0), 16);
        QCOMPARE(m_compiler->AddData(header, payload), 16 + payload.size());

        // Traced from the calls: 06 is the sixth sequence, 28 is the 40 passed, 05 the store
        // instance, ffff the recipient bytes at 9 and 10 when none is set, 53 is 'S', and 02 at
        // index 13 is the record count after AddData raised it from 1. The payload length follows
        // low byte first.
        const QByteArray expected = QByteArray::fromHex("4101" "c2dc4002" "06" "28" "05" "ffff" "53" "00" "02")
                + char(payload.size()) + '\0' + payload;
        QCOMPARE(datagram.toHex(' '), expected.toHex(' '));
    }

    void recipientCanBeAddressed()
    {
        uchar header[KVProtocol::cHeaderSize];
        m_compiler->BuildHeader('A', header, 0, 0, 40, 'R', 4);
        // Returns the header size and writes the recipient id and instance into bytes 9 and 10 of
        // a header already built.
        QCOMPARE(m_compiler->AddRecipient(header, 14, 9), 16);
        QCOMPARE(header[9], 14);
        QCOMPARE(header[10], 9);
    }

    void sequenceStartsAtOneAndWraps()
    {
        uchar header[KVProtocol::cHeaderSize];
        QList<int> seen;
        // Runs 257 builds so the counter passes 255 and wraps: build 256 carries 0 and build 257
        // carries 1 again.
        for (int i = 1; i <= 257; ++i) {
            m_compiler->BuildHeader('A', header, 1, 0, 40, 'S', 0);
            if (i == 1 || i == 255 || i == 256 || i == 257)
                seen << header[6];
        }
        QCOMPARE(seen, (QList<int> { 1, 255, 0, 1 }));
    }

    void payloadRefusals_data()
    {
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("recordCount");
        QTest::addColumn<int>("result");
        // 0xFFFE is the largest payload AddData takes; it returns 16 + 0xFFFE.
        QTest::newRow("largest payload") << 0xFFFE << 1 << 16 + 0xFFFE;
        // A payload of 0xFFFF bytes is refused: AddData returns 0 and leaves the header alone.
        QTest::newRow("payload one byte too large") << 0xFFFF << 1 << 0;
        // A header already holding 31 records takes one more, reaching 32, and returns 16 + 4 =
        // 20.
        QTest::newRow("31 records take one more") << 4 << 31 << 20;
        // At 32 records the header is full and AddData refuses a further payload.
        QTest::newRow("32 records are full") << 4 << 32 << 0;
    }
    void payloadRefusals()
    {
        QFETCH(int, payloadSize);
        QFETCH(int, recordCount);
        QFETCH(int, result);
        QByteArray payload(payloadSize, 'x');
        QByteArray datagram(KVProtocol::cHeaderSize + payloadSize, '\0');
        auto *header = reinterpret_cast<uchar *>(datagram.data());
        // The header announces 7 bytes on purpose: AddData has to overwrite that field with the
        // real payload size.
        m_compiler->BuildHeader('A', header, uchar(recordCount), 7, 40, 'S', 0);
        // Saved so a refused AddData can be shown to have changed no header byte.
        const QByteArray before = datagram.left(KVProtocol::cHeaderSize);

        QCOMPARE(m_compiler->AddData(header, payload), result);
        if (result == 0) {
            QCOMPARE(datagram.left(KVProtocol::cHeaderSize), before);
        } else {
            QCOMPARE(int(header[13]), recordCount + 1);
            // Bytes 14 and 15 hold the payload length low byte first, and after AddData it is the
            // appended size, not the 7 passed to BuildHeader.
            QCOMPARE(header[14] | (header[15] << 8), payloadSize);
            // Every row that is accepted ends with at least four 'x' bytes, so the last four prove
            // the payload was copied behind the header.
            QCOMPARE(datagram.right(4), QByteArray("xxxx"));
        }
    }

    void checkBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("intact");
        // Reference row: for "abc" the two trailing check bytes must be 60 then 02; the next two
        // rows flip one of them.
        QTest::newRow("abc with 60 02") << QByteArray("abc\x60\x02") << true;
        QTest::newRow("C1 changed") << QByteArray("abc\x61\x02") << false;
        QTest::newRow("C2 changed") << QByteArray("abc\x60\x03") << false;
        // Two zero check bytes with nothing before them count as intact.
        QTest::newRow("nothing before the check bytes") << QByteArray("\x00\x00", 2) << true;
        // One byte is too short to hold both check bytes and fails.
        QTest::newRow("one byte") << QByteArray("\x00", 1) << false;
    }
    void checkBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, intact);
        QCOMPARE(ProtocolHandler::ValidateChecksum(reinterpret_cast<uchar *>(bytes.data()),
                                                   int(bytes.size())),
                 intact);
    }

    void acceptance_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("received");
        QTest::addColumn<QByteArray>("frame");

        const Fields v1;
        Fields v2;
        v2.version = 2;
        const QByteArray none;

        // Shorter than the 16-byte header: counted as a packet, yet it is neither an error nor
        // received.
        QTest::newRow("15 bytes") << make(v1, kAck).left(15) << 2040 << 0 << 0 << none;
        // A version 1 datagram carries no check bytes, so trailing bytes are not verified, and the
        // frame still passes at its own length.
        QTest::newRow("version 1 with trailing bytes")
                << make(v1, kAck) + "junk" << 2040 << 0 << 1 << kAck;
        QTest::newRow("version 2 with its check bytes")
                << withCheckBytes(make(v2, kAck)) << 2040 << 0 << 1 << kAck;
        QByteArray badC1 = withCheckBytes(make(v2, kAck));
        badC1[badC1.size() - 2] = char(badC1[badC1.size() - 2] ^ 1);
        // Flipping a check byte makes the datagram an error, and nothing is received or passed on.
        QTest::newRow("version 2 with C1 changed") << badC1 << 2040 << 1 << 0 << none;
        QByteArray badC2 = withCheckBytes(make(v2, kAck));
        badC2[badC2.size() - 1] = char(badC2[badC2.size() - 1] ^ 0x80);
        QTest::newRow("version 2 with C2 changed") << badC2 << 2040 << 1 << 0 << none;
        // Any version other than 1 is verified, so 200 with two arbitrary trailing bytes fails the
        // check.
        QTest::newRow("version 200 is checked too")
                << [] { Fields f; f.version = 200; return make(f, kAck) + "xy"; }() << 2040 << 1 << 0 << none;

        // Data frames are counted and passed on ports 2040 and 2050, but dropped on 2041 and 2031.
        QTest::newRow("data on 2040") << make(v1, kData) << 2040 << 0 << 1 << kData;
        QTest::newRow("data on 2050") << make(v1, kData) << 2050 << 0 << 1 << kData;
        QTest::newRow("data on 2041 is dropped") << make(v1, kData) << 2041 << 0 << 0 << none;
        QTest::newRow("data on 2031 is dropped") << make(v1, kData) << 2031 << 0 << 0 << none;
        // These frames reach the hook on their port without raising the received counter.
        QTest::newRow("lighting on 2031 passes uncounted")
                << make(v1, kLighting) << 2031 << 0 << 0 << kLighting;
        QTest::newRow("remote display on 2041 passes uncounted")
                << make(v1, kRemoteDisplay) << 2041 << 0 << 0 << kRemoteDisplay;

        QTest::newRow("unknown class") << [] { Fields f; f.protocolClass = 'X'; return make(f, kAck); }()
                                       << 2040 << 0 << 0 << none;
        // 16 header bytes plus a 3-byte frame make 19 and are dropped; with a 4-byte frame, 20
        // bytes are accepted.
        QTest::newRow("fastnet of 19 bytes") << make(v1, kAck.left(3)) << 2040 << 0 << 0 << none;
        QTest::newRow("fastnet of 20 bytes") << make(v1, kAck.left(4)) << 2040 << 0 << 1 << kAck.left(4);

        Fields overlong;
        overlong.payloadLength = 200;
        // The header announces 200 bytes, but the frame handed on is only as long as what arrived.
        QTest::newRow("frame cut to what arrived") << make(overlong, kAck) << 2040 << 0 << 1 << kAck;
        Fields overlongV2 = overlong;
        overlongV2.version = 2;
        // For version 2 the cut also stops before the two check bytes, so they never become part
        // of the frame.
        QTest::newRow("frame cut before the check bytes")
                << withCheckBytes(make(overlongV2, kAck)) << 2040 << 0 << 1 << kAck;
        const QByteArray longFrame = kData + QByteArray(300 - kData.size(), '\x11');
        // Only the low byte of the 300-byte payload length is used as the frame length: 300 & 0xFF
        // = 44 bytes reach the hook.
        QTest::newRow("frame length is the low byte of the payload length")
                << make(v1, longFrame) << 2040 << 0 << 1 << longFrame.left(300 & 0xFF);
    }
    void acceptance()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, port);
        QFETCH(int, errors);
        QFETCH(int, received);
        QFETCH(QByteArray, frame);

        m_handler->HandleMessage(datagram, 0x7F000001, 40000, quint16(port));
        // Counts are only published once a second is closed, so diagnostics are written before
        // reading them.
        m_handler->WriteDiagnostics();

        QCOMPARE(m_handler->GetTotalNumberOfPackets(), 1u);
        QCOMPARE(m_handler->GetNumberOfPacketErrors(), quint32(errors));
        QCOMPARE(ProtocolHandler::g_KVPMessages_Rxd, quint32(received));
        if (frame.isNull()) {
            QVERIFY(m_handler->frames.isEmpty());
        } else {
            QCOMPARE(m_handler->frames, QList<QByteArray> { frame });
            // Every row with a frame expects sender id 14 followed by instance 3.
            QCOMPARE(m_handler->senders, (QList<quint8> { 14, 3 }));
        }
        // No acceptance row is of class 'A', so the native path never runs here.
        QVERIFY(m_handler->natives.isEmpty());
    }

    void nativePayloadIsCutToWhatArrived_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("announced");

        Fields native;
        native.protocolClass = 'A';
        native.type = 'S';
        // Native 'A'/'S' datagrams go to HandleKVMessage with the payload cut to whichever is
        // shorter, the announced length or what arrived.
        QTest::newRow("as announced") << make(native, "{TS~on}") << QByteArray("{TS~on}") << 7;
        native.payloadLength = 100;
        // The payload stays at the 7 bytes that arrived while announcedLengths keeps the header's
        // 100.
        QTest::newRow("announced beyond the datagram")
                << make(native, "{TS~on}") << QByteArray("{TS~on}") << 100;
        native.version = 2;
        // In version 2 the check bytes are taken off before the cut, so the payload is still the
        // seven bytes.
        QTest::newRow("check bytes are not payload")
                << withCheckBytes(make(native, "{TS~on}")) << QByteArray("{TS~on}") << 100;
        native.version = 1;
        native.payloadLength = 3;
        // An announced length of 3 cuts the seven bytes to "{TS".
        QTest::newRow("announced shorter") << make(native, "{TS~on}") << QByteArray("{TS") << 3;
        native.payloadLength = 0xFFFF;
        // With nothing after the header, even an announced 0xFFFF gives an empty payload.
        QTest::newRow("no payload") << make(native, "") << QByteArray("") << 0xFFFF;
    }
    void nativePayloadIsCutToWhatArrived()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, payload);
        QFETCH(int, announced);

        m_handler->HandleMessage(datagram, 0x7F000001, 40000, KVProtocol::cPortStatus);

        QCOMPARE(m_handler->natives, QList<QByteArray> { payload });
        QCOMPARE(m_handler->announcedLengths, QList<quint16> { quint16(announced) });
        QVERIFY(m_handler->frames.isEmpty());
    }

    // The decoder's signals leave the handler under the same names, with the sender of
    // the enclosing datagram where the decoder needs it.
    void decoderSignalsAreForwarded_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");

        QTest::newRow("man overboard") << fastnetFrame(0xFF, 5, 0x04, QByteArray("\x00\x01", 2))
                                       << QByteArray(SIGNAL(TriggerMOB())) << QVariantList {};
        QTest::newRow("man overboard cleared") << fastnetFrame(0xFF, 5, 0x04, QByteArray("\x00\x03", 2))
                                               << QByteArray(SIGNAL(ClearMOB())) << QVariantList {};
        QTest::newRow("alarm") << fastnetFrame(0x10, 5, 0xE8, QByteArray("\x00\x41", 2))
                               << QByteArray(SIGNAL(TriggerAlarm(int))) << QVariantList { 65 };
        QTest::newRow("alarm silenced") << fastnetFrame(0x10, 5, 0xE7, QByteArray("\x00\x41", 2))
                                        << QByteArray(SIGNAL(SilentAlarm())) << QVariantList {};
        QTest::newRow("timer value") << fastnetFrame(0x6F, 5, 0xD4, QByteArray::fromHex("0475310258"))
                                     << QByteArray(SIGNAL(TimerValue(ushort))) << QVariantList { 600 };
        QTest::newRow("acknowledgement") << fastnetFrame(0x6F, 5, 0xFD, QByteArray("\x09", 1))
                                         << QByteArray(SIGNAL(RecievedAck(uchar))) << QVariantList { 9 };
    }
    void decoderSignalsAreForwarded()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);
        // A real ProtocolHandler, not the recorder, so the frames are really decoded and the
        // signals really emitted.
        ProtocolHandler handler(m_store.get(), nullptr);
        // Spies through the SIGNAL() string of each row, so one test body covers signals with
        // different argument lists.
        QSignalSpy spy(&handler, signal.constData());
        QByteArray datagram = make(Fields(), frame);

        handler.HandleMessage(datagram, 0, 0, KVProtocol::cPortFastnet);

        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).size(), arguments.size());
        for (int i = 0; i < arguments.size(); ++i)
            QCOMPARE(spy.at(0).at(i).toInt(), arguments.at(i).toInt());
    }

    void remoteDisplayCarriesTheDatagramsSender()
    {
        ProtocolHandler handler(m_store.get(), nullptr);
        QSignalSpy spy(&handler, &ProtocolHandler::RemoteDisplay);
        Fields fields;
        fields.senderId = 40;
        fields.senderInstance = 23;
        QByteArray datagram = make(fields, kRemoteDisplay);

        // Sent on the Fastnet acknowledgement port; the remote display frame is decoded there.
        handler.HandleMessage(datagram, 0, 0, KVProtocol::cPortFastnetAck);

        QCOMPARE(spy.count(), 1);
        const auto display = spy.at(0).at(0).value<s_RemoteDisplay>();
        // Node, page and channel come from the frame, while the id is always SENDER_ID_DISPLAY
        // rather than the datagram's sender id 40, and the instance is the datagram's 23.
        QCOMPARE(display.node, 0x23);
        QCOMPARE(display.page, 0x02);
        QCOMPARE(display.channel, 0x49);
        QCOMPARE(display.id, SENDER_ID_DISPLAY);
        QCOMPARE(display.instance, 23);
    }

    void countsRollOverTheLastSixtySeconds()
    {
        QByteArray datagram = make(Fields(), kAck);
        // A version 2 datagram with its last check byte flipped supplies the single error of the
        // first second.
        QByteArray bad = withCheckBytes([] { Fields f; f.version = 2; return make(f, kAck); }());
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);

        // This bad datagram and the first good one both fall in the first second.
        m_handler->HandleMessage(bad, 0, 0, 2040);
        for (int second = 1; second <= 61; ++second) {
            m_handler->HandleMessage(datagram, 0, 0, 2040);
            // The running second is not part of the figure.
            if (second == 1)
                QCOMPARE(m_handler->GetTotalNumberOfPackets(), 0u);
            // Each WriteDiagnostics call ends one second of the counts, so the loop covers 61
            // seconds.
            m_handler->WriteDiagnostics();
            if (second == 1) {
                QCOMPARE(m_handler->GetTotalNumberOfPackets(), 2u);
                QCOMPARE(m_handler->GetNumberOfPacketErrors(), 1u);
            }
        }
        // After 61 seconds the first one, holding the bad datagram, has dropped out: 60 good
        // packets are left and no errors.
        QCOMPARE(m_handler->GetTotalNumberOfPackets(), 60u);
        QCOMPARE(m_handler->GetNumberOfPacketErrors(), 0u);
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    // Shared by every case; only the instance number set in init() is read from it.
    std::unique_ptr<DataStore> m_store;
    std::unique_ptr<ProtocolCompiler> m_compiler;
    // Made new for each case so the recorded lists start empty.
    std::unique_ptr<RecordingHandler> m_handler;
};

QTEST_GUILESS_MAIN(TestDatagram)
#include "tst_datagram.moc"
