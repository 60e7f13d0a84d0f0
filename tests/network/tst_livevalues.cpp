// The whole receive road: the bus simulator sends on loopback, a reader receives, the
// protocol handler checks and the Fastnet decoder decodes, and the store holds the values.

#include "data/DataStore.h"
#include "data/LogBudget.h"
#include "data/Logger.h"
#include "network/MulticastReader.h"
#include "network/ProtocolHandler.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/BusSimulator.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkFixtures.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TimeScale.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

class TestLiveValues : public QObject
{
    Q_OBJECT

private slots:
    void simulatedBoatReachesTheStore_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("version 1") << QStringList {};
        QTest::newRow("version 2 with check bytes") << QStringList { "--check-bytes" };
    }
    void simulatedBoatReachesTheStore()
    {
        QFETCH(QStringList, arguments);
        StoreSandbox sandbox;
        LogCapture log;
        DataStore store;
        ProtocolHandler handler(&store, nullptr);
        MulticastReader reader(&handler, loopbackSettings());
        const quint16 port = freeUdpPort();
        QVERIFY(reader.InitNetwork(port));
        ProtocolHandler::g_KVPMessages_Rxd = 0;

        BusSimulator simulator;
        QVERIFY(simulator.start(port, 5, arguments));
        QVERIFY(simulator.waitForFinished());
        // Five data datagrams and one position.
        QTRY_COMPARE(ProtocolHandler::g_KVPMessages_Rxd, 6u);
        handler.WriteDiagnostics();
        QCOMPARE(handler.GetTotalNumberOfPackets(), 6u);
        QCOMPARE(handler.GetNumberOfPacketErrors(), 0u);

        const auto value = [&](int channel) { return store.GetChannelData(channel); };
        const auto text = [&](int channel) { return store.GetChannelText(channel); };
        QCOMPARE(store.GetChannelNode(65), 5);
        QVERIFY2(value(65) > 5.5 && value(65) < 7.5, qPrintable(text(65)));
        QVERIFY2(QRegularExpression("^  \\d\\.\\d$").match(text(65)).hasMatch(),
                 qPrintable(text(65)));
        QVERIFY2(value(73) >= 0 && value(73) < 360, qPrintable(text(73)));
        QVERIFY2(QRegularExpression("^ \\d{3}$").match(text(73)).hasMatch(), qPrintable(text(73)));
        QVERIFY2(QRegularExpression("^(<\\d{3}|\\d{3}>)$").match(text(81)).hasMatch(),
                 qPrintable(text(81)));
        QCOMPARE(text(81).startsWith('<'), value(81) < 0);
        QVERIFY2(value(85) > 10 && value(85) < 18, qPrintable(text(85)));
        QVERIFY2(value(193) > 7 && value(193) < 17, qPrintable(text(193)));
        QVERIFY2(value(56) > 17 && value(56) < 20, qPrintable(text(56)));
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(text(220)).hasMatch(),
                 qPrintable(text(220)));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^ 50\u00B0 \\d\\d\\.\\d{3} N\\n001\u00B0 \\d\\d\\.\\d{3} W$"))
                     .match(text(256))
                     .hasMatch(),
                 qPrintable(text(256)));
    }

    // A display starts after the simulator (tools/run.sh starts them so) and still hears
    // its start-up time, as the time of the sending: it stamps its history with it.
    void onceTimeReachesALaterReader()
    {
        StoreSandbox sandbox;
        DataStore store;
        ProtocolHandler handler(&store, nullptr);
        const quint16 port = freeUdpPort();
        // The port's first listener hears the simulator's first two rounds (data, position
        // and time, then data and time, a fifth of a second later) before the reader starts.
        QUdpSocket early;
        QVERIFY(early.bind(QHostAddress::LocalHost, port));
        BusSimulator simulator;
        QVERIFY(simulator.start(port, 0, { "--wall-clock-once" }));
        int heard = 0;
        while (heard < 5 && early.waitForReadyRead(scaledMs(5000))) {
            for (; early.hasPendingDatagrams(); ++heard)
                early.receiveDatagram();
        }
        QVERIFY2(heard >= 5, "the simulator's first two rounds never came");
        early.close();

        const qint64 readerStart = QDateTime::currentMSecsSinceEpoch();
        MulticastReader reader(&handler, loopbackSettings());
        QVERIFY(reader.InitNetwork(port));
        QTRY_VERIFY2(store.GetTimestampEpoch() != 0, "no network time reached the reader");
        // Not the time of the start, which is at least a round older: the time that the
        // reader heard was taken at most a moment before it started (a busy machine may
        // hold the sending that long; traced, the time scale longer).
        QCOMPARE_GE(store.GetTimestampEpoch(), readerStart - scaledMs(100));
    }

    // Anyone on the network can send malformed records; every log line syncs the disk,
    // so the lines they cause are capped by the budget of the datagrams' checks, and the
    // rest counted, unformatted, and named in the summary.
    void floodOfMalformedDatagramsIsCapped()
    {
        StoreSandbox sandbox;
        ResetLogWriter();
        DataStore store;
        ProtocolHandler handler(&store, nullptr);
        MulticastReader reader(&handler, loopbackSettings());
        const quint16 port = freeUdpPort();
        QVERIFY(reader.InitNetwork(port));
        const QtMessageHandler previous = qInstallMessageHandler(ZelvoInternalLog);
        SetLogPhase(LogPhase::Running);
        const int syncsBefore = sandbox.sync.count;

        // Records of unknown formats, two kinds in turn, so that no line repeats the last.
        constexpr int kFlood = 300;
        QUdpSocket peer;
        ProtocolHandler::g_KVPMessages_Rxd = 0;
        for (int i = 0; i < kFlood; ++i) {
            const char format = i % 2 ? 0x02 : 0x09;
            const QByteArray record
                = QByteArray("\x20", 1) + format + QByteArray("\x4D\x01\x00\x05", 4);
            const QByteArray frame = DatagramBytes::fastnetFrame(0xFF, 5, 0x01, record);
            peer.writeDatagram(DatagramBytes::make(DatagramBytes::Fields(), frame),
                               QHostAddress::LocalHost, port);
            if (i % 50 == 49)
                QTest::qWait(5); // keep the socket's receive queue from overflowing
        }
        QTRY_COMPARE(ProtocolHandler::g_KVPMessages_Rxd, unsigned(kFlood));
        const int syncs = sandbox.sync.count - syncsBefore;
        SetLogPhase(LogPhase::ShutDown); // tells what was left out
        qInstallMessageHandler(previous);

        const QList<QByteArray> lines
            = sandbox.home.read(QStringLiteral("www/logs/event_logs/temp.log")).split('\n');
        const auto count = [&](const QByteArray &text) {
            return std::count_if(lines.cbegin(), lines.cend(),
                                 [&](const QByteArray &line) { return line.contains(text); });
        };
        // The fake clock stands still: the whole flood falls into the checks' burst, and
        // the rest is left out before it is formatted, each line counted.
        constexpr int kWritten = LogBudget::kSourceBurst;
        QCOMPARE(count("Unknown Fastnet Format"), kWritten);
        QCOMPARE(syncs, kWritten);
        const QRegularExpression summary(
            QStringLiteral("Warning: %1 lines left out of the log in the last 1 s, all from "
                           "zelvo\\.network\\.datagrams\\.$")
                .arg(kFlood - kWritten));
        QCOMPARE(count("left out of the log"), 1);
        const QByteArray summaryLine
            = *std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
                  return line.contains("left out of the log");
              });
        QVERIFY2(summary.match(QString::fromUtf8(summaryLine)).hasMatch(), summaryLine.constData());
        ResetLogWriter();
    }
};

QTEST_GUILESS_MAIN(TestLiveValues)
#include "tst_livevalues.moc"
