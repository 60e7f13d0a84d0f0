/*
 * Checks the store's identity texts, network time, uptime and screen orientation. Each test makes
 * a sandbox with the default config and empty titles, and the store is built inside each test,
 * after any file or clock change it must see when it starts. The sandbox supplies fakes: a clock
 * with separate monotonic and wall time, a runner that records the programs started, and a
 * lifecycle that counts quits. Orientation is checked both through ConfigHandler's static reader
 * and through SetOrientation, which runs an external tool and may rewrite the config and quit.
 */
#include "data/ConfigHandler.h"
#include "data/DataStore.h"
#include "tests/support/Fakes.h"
#include "tests/support/StoreSandbox.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

class TestDeviceIdentity : public QObject
{
    Q_OBJECT

private slots:
    // Unlike the other test files, no store is made here, so each test can change files before
    // constructing one.
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_sandbox->writeTitles({});
    }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    void identityTexts()
    {
        // The value is written to config.ini before the store exists, so the store must pick it up
        // while it is being constructed.
        QSettings(m_sandbox->home.file("config.ini"), QSettings::IniFormat)
            .setValue("OS Version", 0x100);
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetSOMVersion(), QStringLiteral("Test Board"));
        QCOMPARE(m_store->GetOSVersion(), 0x100);
        QCOMPARE(m_store->GetSoftwareVersion(), QStringLiteral("1.22"));
        QCOMPARE(m_store->GetSerialNumber(), QStringLiteral("PNZ4471K209"));
        QVERIFY(m_store->GetIPAddress().startsWith(QStringLiteral("172.16.")));
        QCOMPARE(m_store->GetInstance(), 0);
        // The microcontroller main version stays empty until it is set.
        QCOMPARE(m_store->getPICMainVersion(), QString());

        m_store->SetIPAddress(QStringLiteral("172.16.39.12"));
        m_store->SetInstance(12);
        // The trailing carriage returns are kept as given for both microcontroller versions.
        m_store->setPICBootVersion(QStringLiteral("1.02\r"));
        m_store->setPICMainVersion(QStringLiteral("2.10\r"));
        QCOMPARE(m_store->GetIPAddress(), QStringLiteral("172.16.39.12"));
        QCOMPARE(m_store->GetInstance(), 12);
        QCOMPARE(m_store->getPICBootVersion(), QStringLiteral("1.02\r"));
        QCOMPARE(m_store->getPICMainVersion(), QStringLiteral("2.10\r"));
    }

    void unreadableBoardModel()
    {
        // The environment variable names the file the store reads the board model from; removing
        // it makes that read fail.
        const QString model = qEnvironmentVariable("ZELVO_DEVICE_TREE_MODEL");
        QVERIFY(QFile::remove(model));
        // The expected warning has two spaces and quotes around the path because QDebug separates
        // streamed items with a space and quotes QStrings.
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(
                QStringLiteral("Failed to read hardware version from file:  \"%1\"").arg(model)));
        m_store = std::make_unique<DataStore>();
        // A failed read leaves the board model empty rather than stopping construction.
        QCOMPARE(m_store->GetSOMVersion(), QString());
    }

    void serialNumber_data()
    {
        // Only one trailing line feed is removed: "\r\n" keeps its "\r", "AB\n\n" becomes "AB\n",
        // and a trailing space is untouched.
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("line feed dropped") << "PNZ4471K209\n"
                                           << "PNZ4471K209";
        QTest::newRow("carriage return kept") << "PNZ4471K209\r\n"
                                              << "PNZ4471K209\r";
        QTest::newRow("one line feed only") << "AB\n\n"
                                            << "AB\n";
        QTest::newRow("nothing to drop") << "AB "
                                         << "AB ";
    }
    void serialNumber()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        m_store = std::make_unique<DataStore>();
        m_store->SetSerialNumber(given);
        QCOMPARE(m_store->GetSerialNumber(), stored);
    }

    void networkTime()
    {
        // The fake clock lives for the whole test; its advance and setWall calls below are what
        // the store's time reads see.
        FakeClock clock;
        m_store = std::make_unique<DataStore>();
        // Before any network time arrives, both the stored time and the running time read 0.
        QCOMPARE(m_store->GetTimestampEpoch(), 0);
        QCOMPARE(m_store->GetTimestampEpochNow(), 0);
        QSignalSpy epoch(m_store.get(), &DataStore::TimestampEpochUpdate);
        QSignalSpy stamp(m_store.get(), &DataStore::TimestampUpdate);
        // Each update emits TimestampEpochUpdate, even when it follows another, and the first
        // signal carries the first value.
        m_store->UpdateTimestampEpoch(1700000000000);
        m_store->UpdateTimestampEpoch(1700000001000);
        // UpdateTimestamp emits its own signal and leaves the stored epoch time unchanged.
        m_store->UpdateTimestamp(5);
        QCOMPARE(m_store->GetTimestampEpoch(), 1700000001000);
        QCOMPARE(epoch.count(), 2);
        QCOMPARE(epoch.at(0).at(0).toLongLong(), 1700000000000);
        QCOMPARE(stamp.count(), 1);

        // The time now runs on from the last time received, on the monotonic clock, and
        // not on the wall clock, which setting the time steps.
        clock.advance(5000);
        clock.setWall(0);
        // 1700000001000 plus the 5000 ms the monotonic clock moved gives 1700000006000, while the
        // wall clock set to 0 has no effect.
        QCOMPARE(m_store->GetTimestampEpochNow(), 1700000006000);
        QCOMPARE(m_store->GetTimestampEpoch(), 1700000001000);
        m_store->UpdateTimestampEpoch(1600000000000);
        // A new update, even one earlier than the last, becomes the new base; the clock has not
        // moved since, so the running time equals it.
        QCOMPARE(m_store->GetTimestampEpochNow(), 1600000000000);
    }

    void uptimeIgnoresTheWallClock()
    {
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetUptime(), 0);
        // Uptime follows the monotonic advance of 1500 ms even though the wall clock is set back
        // to 0.
        m_sandbox->clock.advance(1500);
        m_sandbox->clock.setWall(0); // the network sets the clock back
        QCOMPARE(m_store->GetUptime(), 1500);
    }

    void orientationReadsLandscapeOnlyWhenSaid_data()
    {
        // Only the exact lowercase string "landscape" reads as landscape; a missing key, other
        // casing, other strings and numbers all read as portrait.
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("orientation");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined)
                                << int(Qt::PortraitOrientation);
        QTest::newRow("capital L") << QJsonValue("Landscape") << int(Qt::PortraitOrientation);
        QTest::newRow("portrait") << QJsonValue("portrait") << int(Qt::PortraitOrientation);
        QTest::newRow("a number") << QJsonValue(2) << int(Qt::PortraitOrientation);
        QTest::newRow("landscape") << QJsonValue("landscape") << int(Qt::LandscapeOrientation);
    }
    void orientationReadsLandscapeOnlyWhenSaid()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, orientation);
        QJsonObject config;
        // The absent row leaves the key out entirely instead of storing an undefined value.
        if (!stored.isUndefined())
            config["orientation"] = stored;
        QCOMPARE(int(ConfigHandler::GetOrientation(config)), orientation);
    }

    void settingTheOrientation_data()
    {
        // angle is the splash orientation the tool is given: "0" for a landscape request and "270"
        // for portrait, while an inverted landscape request sends "0" but saves "portrait".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("toolStarts");
        QTest::addColumn<QString>("angle");
        QTest::addColumn<QString>("written"); // empty: nothing saved, no quit
        // When the orientation is already the stored one, the tool still runs but nothing is saved
        // and there is no quit.
        QTest::newRow("landscape again")
            << "landscape" << int(Qt::LandscapeOrientation) << true << "0"
            << "";
        QTest::newRow("to portrait") << "landscape" << int(Qt::PortraitOrientation) << true << "270"
                                     << "portrait";
        QTest::newRow("to landscape") << "portrait" << int(Qt::LandscapeOrientation) << true << "0"
                                      << "landscape";
        // A tool that fails to start still leads to the save and the quit.
        QTest::newRow("boot tool missing")
            << "landscape" << int(Qt::PortraitOrientation) << false << "270"
            << "portrait";
        QTest::newRow("other value is portrait")
            << "landscape" << int(Qt::InvertedLandscapeOrientation) << true << "0"
            << "portrait";
    }
    void settingTheOrientation()
    {
        QFETCH(QString, stored);
        QFETCH(int, requested);
        QFETCH(bool, toolStarts);
        QFETCH(QString, angle);
        QFETCH(QString, written);
        QJsonObject config = StoreSandbox::defaultConfig();
        config["orientation"] = stored;
        m_sandbox->writeConfig(config);
        m_store = std::make_unique<DataStore>();
        // The raw bytes are kept so the unchanged case can prove the file was not rewritten at
        // all, not merely that the value matches.
        const QByteArray before = m_sandbox->home.read(DataFiles::cConfig);
        // Calls recorded while the store was constructed are cleared, so only those from
        // SetOrientation are counted.
        m_sandbox->runner.calls.clear();
        m_sandbox->runner.reply.started = toolStarts;
        // The quit count is taken as a baseline because the store's construction may already have
        // changed it.
        const int quits = m_sandbox->lifecycle.quitCount;

        m_store->SetOrientation(Qt::ScreenOrientation(requested));

        // Exactly one tool run happens in every row, including when nothing changes.
        QCOMPARE(m_sandbox->runner.calls.size(), 1);
        QCOMPARE(m_sandbox->runner.calls[0].program, QStringLiteral("fw_setenv"));
        QCOMPARE(m_sandbox->runner.calls[0].args, (QStringList { "splash_orientation", angle }));
        if (written.isEmpty()) {
            QCOMPARE(m_sandbox->home.read(DataFiles::cConfig), before);
            QCOMPARE(m_sandbox->lifecycle.quitCount, quits);
        } else {
            QCOMPARE(m_sandbox->readConfig()["orientation"].toString(), written);
            QCOMPARE(m_sandbox->lifecycle.quitCount, quits + 1);
        }
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "tst_deviceidentity.moc"
