// The whole receive road: the bus simulator sends on loopback, a reader receives, the
// protocol handler checks and the Fastnet decoder decodes, and the store holds the values.

#include "data/DataStore.h"
#include "network/MulticastReader.h"
#include "network/ProtocolHandler.h"
#include "tests/support/BusSimulator.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NetworkFixtures.h"
#include "tests/support/StoreSandbox.h"

#include <QRegularExpression>
#include <QTest>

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
        QVERIFY2(QRegularExpression("^  \\d\\.\\d$").match(text(65)).hasMatch(), qPrintable(text(65)));
        QVERIFY2(value(73) >= 0 && value(73) < 360, qPrintable(text(73)));
        QVERIFY2(QRegularExpression("^ \\d{3}$").match(text(73)).hasMatch(), qPrintable(text(73)));
        QVERIFY2(QRegularExpression("^(<\\d{3}|\\d{3}>)$").match(text(81)).hasMatch(), qPrintable(text(81)));
        QCOMPARE(text(81).startsWith('<'), value(81) < 0);
        QVERIFY2(value(85) > 10 && value(85) < 18, qPrintable(text(85)));
        QVERIFY2(value(193) > 7 && value(193) < 17, qPrintable(text(193)));
        QVERIFY2(value(56) > 17 && value(56) < 20, qPrintable(text(56)));
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(text(220)).hasMatch(), qPrintable(text(220)));
        QVERIFY2(QRegularExpression(QStringLiteral("^ 50\u00B0 \\d\\d\\.\\d{3} N\\n001\u00B0 \\d\\d\\.\\d{3} W$"))
                         .match(text(256))
                         .hasMatch(),
                 qPrintable(text(256)));
    }
};

QTEST_GUILESS_MAIN(TestLiveValues)
#include "tst_livevalues.moc"
