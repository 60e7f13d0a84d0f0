/*
 * Tests DataStore's per-channel records: their defaults before any value, storing and reading
 * back, ageing against the sandbox's fake clock, the DataUpdate and TitleUpdate signals, and long
 * and short title formatting, including the CHANNEL_NAME_SHORT table. init gives each test a new
 * sandbox holding the default config and no titles, then builds the store over it. m_clock points
 * into the sandbox, so it is valid only until cleanup resets the sandbox.
 */
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QSignalSpy>
#include <QTest>

class TestChannelStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        // No titles: every record starts from its placeholder.
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        // Borrowed from the sandbox, which owns the clock; it must not outlive m_sandbox.
        m_clock = &m_sandbox->clock;
    }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    // Channel numbers with no stored value. -1 and any other negative read as "Select Channel".
    // Others, even 300 past the bus, get "CH" plus the number padded to at least two digits (7
    // gives CH07).
    void recordDefaults_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("title");
        QTest::newRow("one digit padded") << 7 << "CH07";
        QTest::newRow("three digits") << 117 << "CH117";
        QTest::newRow("no channel") << -1 << "Select Channel";
        QTest::newRow("beyond the bus") << 300 << "CH300";
        QTest::newRow("far negative") << -5000 << "Select Channel";
    }
    // A record that was never set reads as aged and " OFF", with zero value, format, node and
    // timestamp.
    void recordDefaults()
    {
        QFETCH(int, channel);
        QFETCH(QString, title);
        QCOMPARE(m_store->GetChannelText(channel), QStringLiteral(" OFF"));
        QVERIFY(m_store->HasChannelDataAged(channel));
        QCOMPARE(m_store->GetChannelData(channel), 0.0);
        QCOMPARE(m_store->GetChannelFormat(channel), 0);
        QCOMPARE(m_store->GetChannelNode(channel), 0);
        QCOMPARE(m_store->GetChannelTimestamp(channel), 0);
        QCOMPARE(m_store->GetChannelTitle(channel, false), title);
    }

    // The timestamp is the wall clock at storing time; the clock does not move between the call
    // and the check.
    void storedValueReadsBack()
    {
        m_store->SetChannelData(65, 6.5, QStringLiteral("  6.50"), 0x12, 0x05);
        QCOMPARE(m_store->GetChannelData(65), 6.5);
        QCOMPARE(m_store->GetChannelText(65), QStringLiteral("  6.50"));
        QCOMPARE(m_store->GetChannelFormat(65), 0x12);
        QCOMPARE(m_store->GetChannelNode(65), 0x05);
        QCOMPARE(m_store->GetChannelTimestamp(65), m_clock->wallMs());
    }

    // Channel 5000 is far past the title table, yet its text and node are still kept.
    void valuesOutsideTheBusAreKeptToo()
    {
        m_store->SetChannelData(5000, 1.0, QStringLiteral("1"), 0, 9);
        QCOMPARE(m_store->GetChannelText(5000), QStringLiteral("1"));
        QCOMPARE(m_store->GetChannelNode(5000), 9);
    }

    // Age is time on the monotonic clock; the wall clock is set from the network and
    // steps either way without making a value older or younger.
    void ageing_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("wallStep");
        QTest::addColumn<bool>("aged");
        // The limit is 5000 ms of monotonic time: 4999 ms is still fresh, and 5000 ms is aged.
        QTest::newRow("just stored") << qint64(0) << qint64(0) << false;
        QTest::newRow("4999 ms later") << qint64(4999) << qint64(0) << false;
        QTest::newRow("5000 ms later") << qint64(5000) << qint64(0) << true;
        QTest::newRow("wall clock a minute on") << qint64(0) << qint64(60000) << false;
        QTest::newRow("wall clock a minute back") << qint64(0) << qint64(-60000) << false;
        QTest::newRow("wall clock a day on") << qint64(1000) << qint64(86400000) << false;
        QTest::newRow("wall clock a day back") << qint64(1000) << qint64(-86400000) << false;
        // A day-long backward step of the wall clock neither rescues nor hastens the value; only
        // the 5000 ms of monotonic time counts.
        QTest::newRow("wall clock back, 5000 ms later") << qint64(5000) << qint64(-86400000)
                                                         << true;
    }
    void ageing()
    {
        QFETCH(qint64, elapsed);
        QFETCH(qint64, wallStep);
        QFETCH(bool, aged);
        m_store->SetChannelData(193, 12.3, QStringLiteral("12.3"), 0, 1);
        // The wall clock is stepped before monotonic time moves, so the check sees both changes
        // together.
        m_clock->setWall(m_clock->wallMs() + wallStep);
        m_clock->advance(elapsed);
        QCOMPARE(m_store->HasChannelDataAged(193), aged);
        // Once aged, the text reads " OFF" instead of the stored "12.3".
        QCOMPARE(m_store->GetChannelText(193), aged ? QStringLiteral(" OFF") : QStringLiteral("12.3"));
        // The number and its source stay readable whatever the age.
        QCOMPARE(m_store->GetChannelData(193), 12.3);
    }

    void dataUpdateCarriesTheValueOncePerCall()
    {
        double seenInStore = -1;
        // Connected before the spy and read inside the slot, so it proves the value is already in
        // the store when DataUpdate is emitted.
        connect(m_store.get(), &DataStore::DataUpdate, this, [&](const Backend::CellData &) {
            seenInStore = m_store->GetChannelData(89);
        });
        QSignalSpy spy(m_store.get(), &DataStore::DataUpdate);
        m_store->SetChannelData(89, 42.0, QStringLiteral("42"), 0, 3);
        m_store->SetChannelData(89, 42.0, QStringLiteral("42"), 0, 3);

        // The same value stored twice still emits twice; repeats are not suppressed.
        QCOMPARE(spy.count(), 2);
        const auto update = spy.at(0).at(0).value<Backend::CellData>();
        QCOMPARE(update.channel, 89);
        QCOMPARE(update.dataString, QStringLiteral("42"));
        QCOMPARE(update.dataVal, 42.0);
        QCOMPARE(seenInStore, 42.0);
    }

    void titleUpdateShowsTheDisplayTitle()
    {
        QSignalSpy spy(m_store.get(), &DataStore::TitleUpdate);
        m_store->SetChannelTitle(109, QStringLiteral("Wind Dir %M"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 109);
        // The signal carries the display form, with %M turned into a degree sign and M.
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("Wind Dir \u00B0M"));
    }

    // Each row stores a raw title and expects the long display title and the short title. The
    // short title is upper-cased and padded to 10 characters. It takes the table row when one
    // exists and keeps % where the long title shows a degree sign.
    void titles_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("shortTitle");
        // The table row "Boat Spd|kt" gives "BOAT SPD KT" (11 characters), not the upper-cased raw
        // title.
        QTest::newRow("long title takes the table row") << 65 << "Boat Speed kt" << "Boat Speed kt" << "BOAT SPD KT";
        QTest::newRow("degree placeholder") << 28 << "Air Temp %F" << "Air Temp \u00B0F" << "AIR TMP %F";
        QTest::newRow("unit gap") << 193 << "Depth Metres" << "Depth Metres" << "DEPTH   M ";
        QTest::newRow("short title padded") << 117 << "Timer" << "Timer" << "TIMER     ";
        QTest::newRow("short title keeps placeholder") << 72 << "Mag. Var %" << "Mag. Var \u00B0" << "MAG. VAR %";
        QTest::newRow("exactly ten characters") << 73 << "Heading %M" << "Heading \u00B0M" << "HEADING %M";
        QTest::newRow("table row with degree") << 109 << "Wind Dir %M" << "Wind Dir \u00B0M" << "WND DIR %M";
        // In the long title @ becomes %, while the short title keeps the @.
        QTest::newRow("at sign shows percent") << 50 << "Perf @" << "Perf %" << "PERF @    ";
        // A placeholder title is padded rather than replaced by table row 0.
        QTest::newRow("placeholder title") << 0 << "CH00" << "CH00" << "CH00      ";
        QTest::newRow("boat position") << 256 << "Boat Position" << "Boat Position" << "LAT LONG  ";
        // For -1 and 300, past the table, the short title is the long title upper-cased, with no
        // padding or cut.
        QTest::newRow("no channel keeps long title") << -1 << "Select Channel" << "Select Channel" << "SELECT CHANNEL";
        QTest::newRow("beyond the table keeps long title") << 300 << "Remote Channel" << "Remote Channel" << "REMOTE CHANNEL";
    }
    void titles()
    {
        QFETCH(int, channel);
        QFETCH(QString, raw);
        QFETCH(QString, display);
        QFETCH(QString, shortTitle);
        m_store->SetChannelTitle(channel, raw);
        QCOMPARE(m_store->GetChannelTitle(channel, false), display);
        QCOMPARE(m_store->GetChannelTitle(channel, true), shortTitle);
    }

    // The table has 257 rows (0 to 256), each of at most 11 characters. A row starting with "CH"
    // must be exactly CH plus its two-digit-padded row number, and there are 113 such rows.
    void shortTitleTable()
    {
        QCOMPARE(CHANNEL_NAME_SHORT.size(), 257);
        QCOMPARE(CHANNEL_NAME_SHORT.at(0), QStringLiteral("Reset"));
        QCOMPARE(CHANNEL_NAME_SHORT.at(65), QStringLiteral("Boat Spd|kt"));
        QCOMPARE(CHANNEL_NAME_SHORT.at(73), QStringLiteral("Heading \u00B0M"));
        QCOMPARE(CHANNEL_NAME_SHORT.at(117), QStringLiteral("Timer"));
        QCOMPARE(CHANNEL_NAME_SHORT.at(255), QStringLiteral("CH255"));
        QCOMPARE(CHANNEL_NAME_SHORT.at(256), QStringLiteral("Lat Long"));
        int placeholders = 0;
        for (int row = 0; row < CHANNEL_NAME_SHORT.size(); ++row) {
            const QString text = CHANNEL_NAME_SHORT.at(row);
            QVERIFY2(text.size() <= 11, qPrintable(text));
            if (text.startsWith(QStringLiteral("CH"))) {
                QCOMPARE(text, QStringLiteral("CH%1").arg(row, 2, 10, QLatin1Char('0')));
                ++placeholders;
            }
        }
        QCOMPARE(placeholders, 113);
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    FakeClock *m_clock = nullptr;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestChannelStore)
#include "tst_channelstore.moc"
