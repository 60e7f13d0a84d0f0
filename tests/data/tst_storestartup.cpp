/*
 * Exercises DataStore's start-up and run-time handling of config.json and config.ini inside a
 * per-test StoreSandbox. It covers falling back to the built-in default, adopting a valid file as
 * written, restoring INI settings, the signals announced when a configuration is adopted,
 * reactions to the file being rewritten, replaced, broken or deleted by another program, and
 * factory reset. init creates a fresh sandbox with a titles file, each test builds its own
 * DataStore, and cleanup drops the store before the sandbox. Results are read from the files on
 * disk, from the store's getters and signals, and from the sandbox's quit count and runner call
 * list.
 */
#include "data/ConfigHandler.h"
#include "data/DataStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads a Qt resource whole; an open failure gives an empty array, so a comparison against it
// fails instead of the test crashing.
QByteArray builtIn(const QString &resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A valid document that differs from the default in a way that shows in its pages.
QJsonObject portraitWithPages(int pages)
{
    // For 3 pages the list holds pages showing channels 100, 101 and 102, each at "0 0 12 12", so
    // a page count of 3 read back identifies this document rather than the default.
    QJsonArray list;
    for (int i = 0; i < pages; ++i)
        list << StoreSandbox::page(
            { QJsonObject { { "channelnumber", 100 + i }, { "pos", "0 0 12 12" } } });
    return StoreSandbox::minimalConfig(list);
}

} // namespace

class TestStoreStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts from a new sandbox; only the titles file is written here, so each test
        // chooses whether config.json exists and what it holds.
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeTitles({});
    }
    void cleanup()
    {
        // The store goes first, before the sandbox whose home it was built in.
        m_store.reset();
        m_sandbox.reset();
    }

    void unusableConfigFallsBackToTheDefault_data()
    {
        // An empty value means the row writes no config.json at all, as the check before the write
        // below shows.
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QStringList>("warnings");
        const QString fallback = "DataStore: Failed to load config \"config.json\" reverting to "
                                 "\":/config/config.default.json\"";
        // The unusable file itself is kept beside the default that replaces it.
        const QString kept
            = "DataStore: Kept the rejected config.json as %home%/config.json.rejected";
        // With no file there is nothing to keep, so this row alone expects no "Kept the rejected"
        // warning.
        QTest::newRow("missing") << QByteArray()
                                 << QStringList {
                                        "DataStore: File doesnt exist: \"config.json\"",
                                        "Config must contain property:  \"numberofpages\"",
                                        "DataStore: Invalid config", fallback
                                    };
        QTest::newRow("not JSON") << QByteArray("{\"numberofpages\": ")
                                  << QStringList {
                                         "Config must contain property:  \"numberofpages\"",
                                         "DataStore: Invalid config", fallback, kept
                                     };
        // An empty "pagedefinitions" fails the page-count check, and the test expects that warning
        // twice before the fallback.
        QTest::newRow("fails validation")
            << QByteArray("{\"numberofpages\": 1, \"pagedefinitions\": [], \"showalarm\": true, "
                          "\"showmob\": false, \"mobpage\": {}}")
            << QStringList { "Config must have at least ( 1 ) page definitions.",
                             "Config must have at least ( 1 ) page definitions.",
                             "DataStore: Invalid config", fallback, kept };
    }
    void unusableConfigFallsBackToTheDefault()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, warnings);
        // The kept-file message names the absolute home path, which only the sandbox knows at run
        // time.
        warnings.replaceInStrings("%home%", m_sandbox->home.path());
        if (!content.isEmpty())
            m_sandbox->home.write(DataFiles::cConfig, content);
        {
            // The capture lives only while the store is built, so only start-up warnings are
            // compared, and in their order.
            LogCapture log;
            m_store = std::make_unique<DataStore>();
            QCOMPARE(log.texts(QtWarningMsg), warnings);
        }

        // After a fallback the default is both what the store holds and what config.json now
        // contains, and the file must stay writable so later saves can replace it.
        QCOMPARE(m_store->GetConfig(), StoreSandbox::defaultConfig());
        QCOMPARE(m_sandbox->readConfig(), StoreSandbox::defaultConfig());
        QVERIFY(QFileInfo(m_sandbox->home.file(DataFiles::cConfig)).isWritable());
    }

    void validConfigIsAdoptedAsIs()
    {
        QJsonObject config = portraitWithPages(2);
        config.remove("orientation"); // validation adds it only to what it checks
        m_sandbox->writeConfig(config);
        const QByteArray before = m_sandbox->home.read(DataFiles::cConfig);
        m_store = std::make_unique<DataStore>();
        // The store must keep the document exactly as written and must not rewrite the file: its
        // bytes are compared with those taken before start.
        QCOMPARE(m_store->GetConfig(), config);
        QCOMPARE(m_sandbox->home.read(DataFiles::cConfig), before);
        // A missing orientation is expected to read as portrait, and taking it at start must not
        // ask for a quit.
        QCOMPARE(m_store->GetOrientation(), Qt::PortraitOrientation);
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
    }

    // The first configuration sets the orientation: no quit is asked at start, whichever
    // it is, and the boot loader is told by the program's start-up, not by the store.
    void orientationAtStart_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("expected");
        QTest::newRow("landscape") << "landscape" << int(Qt::LandscapeOrientation);
        QTest::newRow("portrait") << "portrait" << int(Qt::PortraitOrientation);
    }
    void orientationAtStart()
    {
        QFETCH(QString, orientation);
        QFETCH(int, expected);
        QJsonObject config = StoreSandbox::defaultConfig();
        config["orientation"] = orientation;
        m_sandbox->writeConfig(config);
        // The capture collects every log line from construction, so the loop below can check that
        // none of them announces the orientation.
        LogCapture log;
        m_store = std::make_unique<DataStore>();
        QCOMPARE(int(m_store->GetOrientation()), expected);
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
        QVERIFY(m_sandbox->runner.calls.isEmpty());
        for (const QString &line : log.texts())
            QVERIFY2(!line.startsWith(QStringLiteral("Display orientation")), qPrintable(line));
    }

    void startRestoresSettings()
    {
        QJsonObject config = portraitWithPages(3);
        config["nightmodelevel"] = 2;
        m_sandbox->writeConfig(config);
        {
            // The QSettings object is destroyed at the end of this block, which writes the values
            // to config.ini before the store opens it.
            QSettings ini(m_sandbox->home.file("config.ini"), QSettings::IniFormat);
            ini.setValue("Current Page", 2);
            ini.setValue("Lighting Level", 1);
            ini.setValue("Bearing Mode", false);
        }
        // ignoreMessage both silences and requires this info line: the test fails if the store
        // never logs it.
        QTest::ignoreMessage(QtInfoMsg, "Loaded previous settings from INI.");
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetActivePage(false), 2);
        QCOMPARE(int(m_store->GetLightingLevel()), 1);
        QVERIFY(m_store->IsNightModeActive());
        // "Bearing Mode" false is expected to read back as a non-magnetic bearing.
        QVERIFY(!m_store->GetIsBearingMagnetic());
    }

    void adoptingAnnouncesEverything()
    {
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        QStringList order;
        // record(name) builds a slot that appends name to order, so the list shows the order in
        // which the store emits the connected signals during one UpdateConfig.
        const auto record = [&](const char *name) { return [&order, name] { order << name; }; };
        connect(m_store.get(), &DataStore::MenuTheme, this, record("theme"));
        connect(m_store.get(), &DataStore::LightingOverdrive, this, record("overdrive"));
        connect(m_store.get(), &DataStore::KeySensitivty, this, record("keys"));
        connect(m_store.get(), &DataStore::LightingUpdate, this, record("backlight"));
        connect(m_store.get(), &DataStore::ButtonLightingUpdate, this, record("keypad"));
        connect(m_store.get(), &DataStore::ConfigUpdate, this, record("page"));
        connect(m_store.get(), &DataStore::MOBPageUpdate, this, record("mob"));
        connect(m_store.get(), &DataStore::AlarmUpdate, this, record("alarm"));
        connect(m_store.get(), &DataStore::SplashUpdate, this, record("splash"));
        connect(m_store.get(), &DataStore::OrientationUpdate, this, record("orientation"));

        QJsonObject config = m_store->GetConfig();
        config["lighting"] = QJsonArray { QJsonObject { { "level", 0 }, { "percent", 120 } } };
        QTest::ignoreMessage(QtInfoMsg, "Configuration Loaded.");
        m_store->UpdateConfig(QJsonDocument(config));

        // An adopted level 0 above 100 percent switches overdrive on (re-applying the level once).
        QCOMPARE(order,
                 (QStringList { "backlight", "keypad", "overdrive", "theme", "overdrive", "keys",
                                "backlight", "keypad", "page", "mob", "alarm", "splash" }));
        // Overdrive is on after the update, level 0 reads 105 rather than the 120 given, and an
        // unchanged orientation asks for no quit.
        QVERIFY(m_store->IsLightingOverdrive());
        QCOMPARE(m_store->GetLightingPercent(0), 105);
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
    }

    void adoptingAnotherOrientationEndsTheProgram()
    {
        m_sandbox->writeConfig(portraitWithPages(1));
        m_store = std::make_unique<DataStore>();
        // The spy is attached after construction, so it sees only the update and not the
        // orientation taken at start.
        QSignalSpy turned(m_store.get(), &DataStore::OrientationUpdate);
        QJsonObject config = m_store->GetConfig();
        config["orientation"] = "landscape";
        QTest::ignoreMessage(QtInfoMsg, "Display orientation Landscape.");
        m_store->UpdateConfig(QJsonDocument(config));
        QCOMPARE(turned.count(), 1);
        QCOMPARE(turned.at(0).at(0).value<Qt::ScreenOrientation>(), Qt::LandscapeOrientation);
        // A changed orientation asks for one quit and ends with a runner call whose arguments
        // begin with "splash_orientation".
        QCOMPARE(m_sandbox->lifecycle.quitCount, 1);
        QCOMPARE(m_sandbox->runner.calls.last().args, (QStringList { "splash_orientation", "0" }));
    }

    void ownSaveIsNotAnOutsideChange()
    {
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        // ConfigUpdate marks a reload; none may come from the store's own save, and the wait gives
        // a file-watch notice time to arrive.
        QSignalSpy pages(m_store.get(), &DataStore::ConfigUpdate);
        m_store->SetSoundAlarm(true);
        QTest::qWait(scaledMs(200));
        QCOMPARE(pages.count(), 0);
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);

        // The watch is still there: a change by another program is seen.
        writeInPlace(QJsonDocument(portraitWithPages(3)).toJson());
        QTRY_COMPARE(m_store->GetNumberPages(), 3);
    }

    void fileWrittenInPlaceIsReloaded()
    {
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        // Written in place, the file is reloaded without a quit; the wait after the reload leaves
        // time for a late quit request to show.
        writeInPlace(QJsonDocument(portraitWithPages(4)).toJson());
        QTRY_COMPARE(m_store->GetNumberPages(), 4);
        QTest::qWait(scaledMs(100));
        QCOMPARE(m_sandbox->lifecycle.quitCount, 0);
    }

    void fileReplacedIsReloadedAndEndsTheProgram()
    {
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        // Moved in by rename, a changed file is reloaded and also asks for a quit, unlike the same
        // change written in place.
        replace(QJsonDocument(portraitWithPages(5)).toJson());
        QTRY_COMPARE(m_sandbox->lifecycle.quitCount, 1);
        QCOMPARE(m_store->GetNumberPages(), 5);
    }

    // Another program's half-written file must never cost the pages in use.
    void brokenFileAtRunTimeKeepsTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("inPlace");
        // Rows: a file cut off mid-write, a file emptied, and a complete but invalid file that
        // arrives by rename.
        QTest::newRow("half written in place")
            << QByteArray("{\"numberofpages\": 4, \"pagedef") << true;
        QTest::newRow("emptied in place") << QByteArray() << true;
        QTest::newRow("invalid file replaced") << QByteArray("{\"numberofpages\": 4}") << false;
    }
    void brokenFileAtRunTimeKeepsTheConfiguration()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, inPlace);
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        // The document in use is captured before the change so that both the file and the store
        // can be compared with it afterwards.
        const QJsonObject inUse = m_store->GetConfig();
        QSignalSpy pages(m_store.get(), &DataStore::ConfigUpdate);

        if (inPlace)
            writeInPlace(content);
        else
            replace(content);

        // Written back once the writer has had its time, or at once for a complete file.
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->readConfig(), inUse, 5000);
        // Nothing from the broken file is adopted: no ConfigUpdate fires, and only the replacement
        // asks for a quit.
        QCOMPARE(m_store->GetConfig(), inUse);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(m_sandbox->lifecycle.quitCount, inPlace ? 0 : 1);
    }

    void brokenFileCompletedInTimeIsAdopted()
    {
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        const LogCapture log;
        // A truncated document is left so that the store's reload fails; the warning waited for
        // below shows that this read has happened.
        writeInPlace("{\"numberofpages\": ");
        // Completed once the store has read the broken file, in its writer's time.
        QTRY_VERIFY(!log.texts(QtWarningMsg).filter("Failed to reload config").isEmpty());
        writeInPlace(QJsonDocument(portraitWithPages(3)).toJson());
        QTRY_COMPARE(m_store->GetNumberPages(), 3);
        // Past the moment a still broken file would be written back.
        QTest::qWait(scaledMs(2000));
        // The completed document must survive on disk: no write-back of the old configuration may
        // follow the adopted fix.
        QCOMPARE(m_sandbox->readConfig(), portraitWithPages(3));
    }

    // The configuration in use is written back first, so the next start keeps it.
    void deletedFileEndsTheProgram()
    {
        m_sandbox->writeConfig(portraitWithPages(2));
        m_store = std::make_unique<DataStore>();
        // Deleting the file asks for one quit, while the store keeps its two pages and writes them
        // back.
        QVERIFY(QFile::remove(m_sandbox->home.file(DataFiles::cConfig)));
        QTRY_COMPARE(m_sandbox->lifecycle.quitCount, 1);
        QCOMPARE(m_store->GetNumberPages(), 2);
        QCOMPARE(m_sandbox->readConfig(), portraitWithPages(2));

        // A second store started from the written-back file gets the same two pages.
        m_store.reset();
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetNumberPages(), 2);
    }

    void factoryReset()
    {
        QJsonObject config = portraitWithPages(3);
        m_sandbox->writeConfig(config);
        m_sandbox->writeTitles({ { "channels", QJsonObject { { "65", "Mine" } } } });
        m_sandbox->home.write("images/splash", "picture");
        m_store = std::make_unique<DataStore>();
        // These settings go to config.ini; the reset is expected to clear all of them but the
        // fastnet map.
        m_store->SetActivePage(2);
        m_store->SetKeypadLock(true);
        m_store->SetLightingLevel(4, "Menu");
        m_store->SetMenuTheme(false);
        m_store->SetFastnetOriginMap("65:5");

        QTest::ignoreMessage(QtInfoMsg, "Display reset to finish factory reset.");
        m_store->DoFactoryReset();

        QCOMPARE(m_sandbox->lifecycle.quitCount, 1);
        QJsonObject expected = StoreSandbox::defaultConfig();
        expected["orientation"] = "portrait"; // the orientation survives
        QCOMPARE(m_sandbox->readConfig(), expected);
        // The titles file must equal the built-in resource byte for byte and stay writable, and
        // the splash image must be gone.
        QCOMPARE(m_sandbox->home.read(DataFiles::cChannels), builtIn(DataFiles::cDefaultChannels));
        QVERIFY(QFileInfo(m_sandbox->home.file(DataFiles::cChannels)).isWritable());
        QVERIFY(!QFile::exists(m_sandbox->home.file("images/splash")));
        const QSettings ini(m_sandbox->home.file("config.ini"), QSettings::IniFormat);
        // Page, keypad lock, lighting level and menu theme are back at their reset values, while
        // "fastnet/nodes" keeps "65:5".
        QCOMPARE(ini.value("Current Page").toInt(), 0);
        QCOMPARE(ini.value("Keypad Lock").toBool(), false);
        QCOMPARE(ini.value("Lighting Level").toInt(), 0);
        QCOMPARE(ini.value("Menu Theme").toBool(), false);
        QCOMPARE(ini.value("fastnet/nodes").toString(), QStringLiteral("65:5"));
        // The store in memory is left as it was: the next start reads the files.
        QCOMPARE(m_store->GetNumberPages(), 3);
        // No second quit may follow the one the reset asked for.
        QTest::qWait(scaledMs(100));
        QCOMPARE(m_sandbox->lifecycle.quitCount, 1);

        m_store.reset();
        m_store = std::make_unique<DataStore>();
        // A new store reads the reset files: the default document's six pages, default channel
        // titles, and page 0.
        QCOMPARE(m_store->GetNumberPages(), 6);
        QCOMPARE(m_store->GetChannelTitle(65, false), QStringLiteral("Boat Speed kt"));
        QCOMPARE(m_store->GetActivePage(false), 0);
    }

private:
    // As another program writes: open, truncate, write, close.
    void writeInPlace(const QByteArray &content) const
    {
        // The file is opened with Truncate, so between the open and the write it is empty on disk,
        // as when another program rewrites it.
        QFile file(m_sandbox->home.file(DataFiles::cConfig));
        // A failing QVERIFY here returns only from this helper, not from the calling test, though
        // the failure is still recorded.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void replace(const QByteArray &content) const
    {
        const QString path = m_sandbox->home.file(DataFiles::cConfig);
        // The content is written under another name first and then moved over config.json with
        // POSIX rename, so a different file takes the name in one step instead of the old one
        // being rewritten.
        m_sandbox->home.write("incoming.json", content);
        QVERIFY(::rename(QFile::encodeName(m_sandbox->home.file("incoming.json")).constData(),
                         QFile::encodeName(path).constData())
                == 0);
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestStoreStartup)
#include "tst_storestartup.moc"
