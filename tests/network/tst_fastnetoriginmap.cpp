/*
 * Tests how FastnetOriginMap decides which node may feed a channel, which channel numbers it
 * accepts, and how it loads and saves comma-separated channel:node preferences through the
 * recording store. Each test gets a fresh sandbox, fake clock and store. A map is loaded from the
 * store's originMap text, and the channel's current source is set through SetChannelData. The
 * clock is then advanced to age that value before IsWantedOrigin is asked.
 */
#include "network/FastnetOriginMap.h"
#include "tests/support/Fakes.h"
#include "tests/support/RecordingDataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QTest>

class TestFastnetOriginMap : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_clock = std::make_unique<FakeClock>();
        m_store = std::make_unique<RecordingDataStore>();
    }
    void cleanup()
    {
        m_store.reset();
        m_clock.reset();
        m_sandbox.reset();
    }

    void wantedOrigin_data()
    {
        QTest::addColumn<int>("preferred"); // 0: none
        QTest::addColumn<int>("current"); // 0: channel never received
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<int>("origin");
        QTest::addColumn<bool>("wanted");

        QTest::newRow("first value from anyone") << 0 << 0 << 0 << 12 << true;
        QTest::newRow("current source keeps feeding") << 0 << 12 << 0 << 12 << true;
        QTest::newRow("lower node takes over at once") << 0 << 12 << 0 << 10 << true;
        // The ageing boundary: a fresh current source refuses higher nodes below 5000 ms and lets
        // them in at 5000.
        QTest::newRow("higher node refused while fresh") << 0 << 10 << 4999 << 12 << false;
        QTest::newRow("higher node after ageing") << 0 << 10 << 5000 << 12 << true;
        // The preferred node is accepted whichever node currently feeds the channel.
        QTest::newRow("preferred node always") << 12 << 10 << 0 << 12 << true;
        // While the preferred node is the current source, any other node waits until that value is
        // 5000 ms old, lower nodes included.
        QTest::newRow("preferred current refuses lower") << 12 << 12 << 4999 << 10 << false;
        QTest::newRow("preferred current refuses higher") << 12 << 12 << 0 << 14 << false;
        QTest::newRow("preferred current, aged") << 12 << 12 << 5000 << 10 << true;
        // A non-preferred current source follows the plain rules: lower nodes win, higher ones
        // wait.
        QTest::newRow("non-preferred current, lower wins") << 12 << 11 << 0 << 10 << true;
        QTest::newRow("non-preferred current, higher refused") << 12 << 11 << 0 << 13 << false;
    }
    void wantedOrigin()
    {
        QFETCH(int, preferred);
        QFETCH(int, current);
        QFETCH(int, ageMs);
        QFETCH(int, origin);
        QFETCH(bool, wanted);

        constexpr int channel = 65;
        // A preference of 0 writes 65:0, which loads as no preference.
        m_store->originMap = QStringLiteral("%1:%2").arg(channel).arg(preferred);
        FastnetOriginMap origins(m_store.get());
        origins.LoadOriginMap();
        if (current != 0)
            m_store->SetChannelData(channel, 1, QStringLiteral("1"), 0x01, uchar(current));
        m_clock->advance(ageMs);

        QCOMPARE(origins.IsWantedOrigin(channel, uchar(origin)), wanted);
    }

    void channelRange_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("first bus channel") << 0 << true;
        QTest::newRow("position") << 256 << true;
        // Only channels 0 to 266 are wanted, and negative numbers are refused.
        QTest::newRow("last selectable") << 266 << true;
        QTest::newRow("beyond") << 267 << false;
        QTest::newRow("no channel") << -1 << false;
        QTest::newRow("far negative") << -100000 << false;
    }
    void channelRange()
    {
        QFETCH(int, channel);
        QFETCH(bool, wanted);
        FastnetOriginMap origins(m_store.get());
        QCOMPARE(origins.IsWantedOrigin(channel, 9), wanted);
    }

    void loadedTextSavesBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("saved");
        QTest::newRow("empty") << ""
                               << "";
        // Pairs without a colon or a number are dropped. Node 300 is kept as a byte, 300 - 256 =
        // 44.
        QTest::newRow("malformed pairs skipped") << "73:5,,abc,74:300,x:1"
                                                 << "73:5,74:44";
        QTest::newRow("ascending order") << "109:12,73:5"
                                         << "73:5,109:12";
        QTest::newRow("later pair replaces") << "73:5,73:7"
                                             << "73:7";
        QTest::newRow("node 0 is no preference") << "73:0,74:1"
                                                 << "74:1";
        QTest::newRow("extra pieces ignored") << "73:5:9"
                                              << "73:5";
        QTest::newRow("blanks around numbers") << " 73 : 5 "
                                               << "73:5";
        QTest::newRow("negative node skipped") << "73:-5"
                                               << "";
    }
    void loadedTextSavesBack()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        m_store->originMap = stored;
        FastnetOriginMap origins(m_store.get());
        origins.LoadOriginMap();
        origins.SaveOriginMap();
        // One load then one save writes the parsed map back once, in ascending channel order and
        // with zero or skipped nodes removed.
        QCOMPARE(m_store->originMapWrites, QStringList { saved });
    }

    void preferenceSavedAndReloaded()
    {
        FastnetOriginMap first(m_store.get());
        // Each SetPreferredNode writes the whole map to the store immediately, with no separate
        // save.
        first.SetPreferredNode(73, 5);
        first.SetPreferredNode(109, 12);
        QCOMPARE(m_store->originMap, QStringLiteral("73:5,109:12"));

        // The next start prefers node 5: it displaces a lower current source at once.
        FastnetOriginMap next(m_store.get());
        next.LoadOriginMap();
        m_store->SetChannelData(73, 1, QStringLiteral("1"), 0x01, 3);
        QVERIFY(next.IsWantedOrigin(73, 5));

        // Node 0 removes channel 73 from the map and rewrites the rest.
        next.SetPreferredNode(73, 0);
        QCOMPARE(m_store->originMap, QStringLiteral("109:12"));
        m_store->SetChannelData(73, 1, QStringLiteral("1"), 0x01, 3);
        // Without the preference, node 5 is higher than the fresh current node 3, so it is
        // refused.
        QVERIFY(!next.IsWantedOrigin(73, 5));
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RecordingDataStore> m_store;
};

QTEST_GUILESS_MAIN(TestFastnetOriginMap)
#include "tst_fastnetoriginmap.moc"
