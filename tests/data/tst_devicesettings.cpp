/*
 * Checks the store's display settings: alarms and pages, lighting levels and keypad lighting,
 * night mode, bearing mode, the screensaver and preferred sources. Each test starts from the
 * default config and a titles file with three channel titles, and from a store made by restart(),
 * which destroys the old store before building a new one so the new one reads what was saved. The
 * table-driven test passes lambdas that change and read a setting, checks its signal and its
 * config.ini copy, then restarts to prove it lasts. Other tests call ConfigHandler's static
 * readers on hand-built JSON to pin down lighting and night-mode parsing, and record the order of
 * ConfigUpdate and MOBPageUpdate when night or bearing mode changes.
 */
#include "data/ConfigHandler.h"
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using StoreAction = std::function<void(DataStore &)>;
using StoreRead = std::function<QVariant(DataStore &)>;
// The two std::function types must be metatypes so QTest data columns can carry them.
Q_DECLARE_METATYPE(StoreAction)
Q_DECLARE_METATYPE(StoreRead)

namespace {

// Builds the "lighting" array from entry objects in the given order, so duplicate levels can be
// tested.
QJsonArray lighting(const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array << entry;
    return array;
}

// Builds one lighting entry with the four keys the lighting readers look at.
QJsonObject level(int number, int percent, int buttonLevel, const QString &colour)
{
    return { { "level", number },
             { "percent", percent },
             { "buttonlevel", buttonLevel },
             { "buttoncolour", colour } };
}

} // namespace

class TestDeviceSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<StoreSandbox>();
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        // The titles use placeholders that bearingModeRenamesHeadingTitles expects to be
        // rewritten.
        m_sandbox->writeTitles(QJsonObject { { "channels",
                                               QJsonObject { { "73", "Heading %M" },
                                                             { "105", "Course %M" },
                                                             { "109", "Wind Dir %T" } } } });
        // The store is built through restart() here too, so every test begins with the same
        // construction path it uses later.
        restart();
    }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    // Each setting: stored, announced, and read back by a store started afresh.
    void settingsSurviveARestart_data()
    {
        QTest::addColumn<StoreAction>("change");
        QTest::addColumn<StoreRead>("read");
        QTest::addColumn<QVariant>("expected");
        // The signal is a SIGNAL() signature string for QSignalSpy; an empty array means the row
        // checks no signal.
        QTest::addColumn<QByteArray>("signal");
        // Rows with an INI key also check config.ini right away, in addition to the restart check.
        QTest::addColumn<QString>("iniKey"); // empty: the setting lives in config.json

        QTest::newRow("show MOB page")
            << StoreAction([](DataStore &s) { s.SetShowMOB(true); })
            << StoreRead([](DataStore &s) { return s.GetShowMOB(); }) << QVariant(true)
            << QByteArray(SIGNAL(MOBPageUpdate(bool, QList<Backend::Cell>))) << "";
        QTest::newRow("show alarm")
            << StoreAction([](DataStore &s) { s.SetShowAlarm(false); })
            << StoreRead([](DataStore &s) { return s.GetShowAlarm(); }) << QVariant(false)
            << QByteArray(SIGNAL(AlarmUpdate(bool))) << "";
        QTest::newRow("sound alarm") << StoreAction([](DataStore &s) { s.SetSoundAlarm(true); })
                                     << StoreRead([](DataStore &s) { return s.GetSoundAlarm(); })
                                     << QVariant(true) << QByteArray() << "";
        // The store's method names are spelled this way; the value is read back through an int
        // because the getter returns a narrower type.
        QTest::newRow("key sensitivity")
            << StoreAction([](DataStore &s) { s.SetKeySensitivty(6); })
            << StoreRead([](DataStore &s) { return int(s.GetKeySensitivty()); }) << QVariant(6)
            << QByteArray(SIGNAL(KeySensitivty(unsigned char))) << "";
        QTest::newRow("network lighting")
            << StoreAction([](DataStore &s) { s.SetNetworkLighting(false); })
            << StoreRead([](DataStore &s) { return s.UseNetworkLighting(); }) << QVariant(false)
            << QByteArray() << "";
        QTest::newRow("night mode level")
            << StoreAction([](DataStore &s) { s.SetNightModeLevel(2); })
            << StoreRead([](DataStore &s) { return int(s.GetNightModeLevel()); }) << QVariant(2)
            << QByteArray(SIGNAL(LightingUpdate(int, QString))) << "";
        // The percent is set for level 2 only and read back for the same level.
        QTest::newRow("backlight percent")
            << StoreAction([](DataStore &s) { s.SetLightingPercent(2, 40); })
            << StoreRead([](DataStore &s) { return s.GetLightingPercent(2); }) << QVariant(40)
            << QByteArray(SIGNAL(LightingUpdate(int, QString))) << "";
        QTest::newRow("keypad level")
            << StoreAction([](DataStore &s) { s.SetButtonLightingLevel(0, 3); })
            << StoreRead([](DataStore &s) { return int(s.GetButtonLightingLevel(0)); })
            << QVariant(3)
            << QByteArray(SIGNAL(ButtonLightingUpdate(unsigned char, ButtonLighting))) << "";
        // The one-argument colour setter is read back at level 4, and BUTTON_RED compares equal to
        // the character code of 'R'.
        QTest::newRow("keypad colour")
            << StoreAction([](DataStore &s) { s.SetButtonLightingColour(BUTTON_RED); })
            << StoreRead([](DataStore &s) { return int(s.GetButtonLightingColour(4)); })
            << QVariant(int('R'))
            << QByteArray(SIGNAL(ButtonLightingUpdate(unsigned char, ButtonLighting))) << "";
        // The source "Menu" is passed through to the LightingUpdate signal; the level is also
        // written to config.ini under "Lighting Level".
        QTest::newRow("lighting level")
            << StoreAction([](DataStore &s) { s.SetLightingLevel(2, "Menu"); })
            << StoreRead([](DataStore &s) { return int(s.GetLightingLevel()); }) << QVariant(2)
            << QByteArray(SIGNAL(LightingUpdate(int, QString))) << "Lighting Level";
        QTest::newRow("menu theme")
            << StoreAction([](DataStore &s) { s.SetMenuTheme(false); })
            << StoreRead([](DataStore &s) { return s.IsMenuThemeDark(); }) << QVariant(false)
            << QByteArray(SIGNAL(MenuTheme(bool))) << "Menu Theme";
        QTest::newRow("lighting overdrive")
            << StoreAction([](DataStore &s) { s.SetLightingOverdrive(true); })
            << StoreRead([](DataStore &s) { return s.IsLightingOverdrive(); }) << QVariant(true)
            << QByteArray(SIGNAL(LightingOverdrive(bool))) << "Lighting Overdrive";
        QTest::newRow("keypad lock") << StoreAction([](DataStore &s) { s.SetKeypadLock(true); })
                                     << StoreRead([](DataStore &s) { return s.IsKeypadLock(); })
                                     << QVariant(true) << QByteArray() << "Keypad Lock";
        // Passing false sets true-bearing mode, and the change is announced through TitleUpdate
        // because channel titles are rewritten.
        QTest::newRow("bearing mode")
            << StoreAction([](DataStore &s) { s.SetBearingMode(false); })
            << StoreRead([](DataStore &s) { return s.GetIsBearingMagnetic(); }) << QVariant(false)
            << QByteArray(SIGNAL(TitleUpdate(int, QString))) << "Bearing Mode";
        // A key with a slash is stored by QSettings as key "nodes" inside the group "fastnet".
        QTest::newRow("preferred sources")
            << StoreAction([](DataStore &s) { s.SetFastnetOriginMap("65:5;73:9"); })
            << StoreRead([](DataStore &s) { return s.GetFastnetOriginMap(); })
            << QVariant("65:5;73:9") << QByteArray() << "fastnet/nodes";
    }
    void settingsSurviveARestart()
    {
        QFETCH(StoreAction, change);
        QFETCH(StoreRead, read);
        QFETCH(QVariant, expected);
        QFETCH(QByteArray, signal);
        QFETCH(QString, iniKey);

        std::unique_ptr<QSignalSpy> spy;
        // The spy is created before the change so it catches the emission; the string-based
        // QSignalSpy constructor needs the raw signature.
        if (!signal.isEmpty())
            spy = std::make_unique<QSignalSpy>(m_store.get(), signal.constData());
        change(*m_store);
        QCOMPARE(read(*m_store), expected);
        if (spy)
            QVERIFY(!spy->isEmpty());
        if (!iniKey.isEmpty()) {
            // Written through at once, under the key spelled as specified.
            const QSettings ini(m_sandbox->home.file("config.ini"), QSettings::IniFormat);
            // Booleans are compared as the text "true" or "false", and any other value as its
            // QVariant text, which is how QSettings writes them to the INI file.
            QCOMPARE(ini.value(iniKey).toString(),
                     expected.typeId() == QMetaType::Bool
                         ? QString(expected.toBool() ? "true" : "false")
                         : expected.toString());
        }

        // A second store built from the saved files must report the same value.
        restart();
        QCOMPARE(read(*m_store), expected);
    }

    void iniKeySpellings()
    {
        m_store->SetMenuTheme(false);
        m_store->SetKeypadLock(true);
        m_store->SetFastnetOriginMap("x");
        const QByteArray ini = m_sandbox->home.read("config.ini");
        // QSettings percent-encodes spaces in INI keys, so "Menu Theme" appears as "Menu%20Theme".
        QVERIFY(ini.contains("Menu%20Theme=false"));
        QVERIFY(ini.contains("Keypad%20Lock=true"));
        QVERIFY(ini.contains("[fastnet]\nnodes=x"));
    }

    void lightingKey_data()
    {
        // The lighting key steps 0, 4, 2, 1 and back to 0; any level outside that cycle, such as 3
        // or 9, goes to 0.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("brightest") << 0 << 4;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("dimmest wraps") << 1 << 0;
        QTest::newRow("level 3 from the web") << 3 << 0;
        QTest::newRow("level 9") << 9 << 0;
    }
    void lightingKey()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        // The spy is attached only after this setup call, so the one counted signal is the key
        // press, reported with the source "Button".
        m_store->SetLightingLevel(from, "Webserver");
        QSignalSpy lighting(m_store.get(), &DataStore::LightingUpdate);
        m_store->SetNextLightingLevel();
        QCOMPARE(int(m_store->GetLightingLevel()), to);
        QCOMPARE(lighting.count(), 1);
        QCOMPARE(lighting.at(0).at(1).toString(), QStringLiteral("Button"));
    }

    void applyingALevel_data()
    {
        // applied means the backlight and keypad signals fire; shared means the level is also sent
        // out by LightingUpdateForNetwork.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("networkLighting");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("shared");
        // Repeating the current level from the web or the network does nothing, from the menu it
        // is applied and shared again, and on reload it is applied but kept local.
        QTest::newRow("unchanged from the web") << 0 << "Webserver" << true << false << false;
        QTest::newRow("unchanged from the network") << 0 << "Network" << true << false << false;
        QTest::newRow("unchanged from the menu") << 0 << "Menu" << true << true << true;
        QTest::newRow("unchanged on reload") << 0 << "Reload" << true << true << false;
        QTest::newRow("key press") << 4 << "Button" << true << true << true;
        // With network lighting off, a key press is applied but not shared.
        QTest::newRow("key press, sharing off") << 4 << "Button" << false << true << false;
        // Levels arriving from the network, the display network or the web are applied but never
        // sent back out.
        QTest::newRow("from the network") << 2 << "Network" << true << true << false;
        QTest::newRow("from the display network")
            << 2 << "Korvel Protocol" << true << true << false;
        QTest::newRow("from the web") << 1 << "Webserver" << true << true << false;
    }
    void applyingALevel()
    {
        QFETCH(int, level);
        QFETCH(QString, source);
        QFETCH(bool, networkLighting);
        QFETCH(bool, applied);
        QFETCH(bool, shared);
        m_store->SetNetworkLighting(networkLighting);
        QSignalSpy backlight(m_store.get(), &DataStore::LightingUpdate);
        QSignalSpy keypad(m_store.get(), &DataStore::ButtonLightingUpdate);
        QSignalSpy network(m_store.get(), &DataStore::LightingUpdateForNetwork);

        m_store->SetLightingLevel(level, source);
        QCOMPARE(backlight.count(), applied ? 1 : 0);
        QCOMPARE(keypad.count(), applied ? 1 : 0);
        QCOMPARE(network.count(), shared ? 1 : 0);
        if (applied) {
            // The built-in levels: 100, 1, 30, 70 percent and keypad levels 5, 1, 2, 5.
            const QMap<int, QPair<int, int>> builtIn {
                { 0, { 100, 5 } }, { 1, { 1, 1 } }, { 2, { 30, 2 } }, { 4, { 70, 5 } }
            };
            // Level 0 here gives 100 percent and keypad level 5, the values in the sandbox's
            // default config, not the empty-config fallbacks in perLevelReaders.
            QCOMPARE(backlight.at(0).at(0).toInt(), builtIn[level].first);
            QCOMPARE(backlight.at(0).at(1).toString(), source);
            QCOMPARE(int(keypad.at(0).at(0).value<unsigned char>()), builtIn[level].second);
            QCOMPARE(keypad.at(0).at(1).value<ButtonLighting>(), BUTTON_WHITE);
        }
    }

    // Level 3 has no lighting entry, yet the store accepts it; the signals then carry 0 percent
    // and keypad level 0 with white keys.
    void levelWithoutSettings()
    {
        QSignalSpy backlight(m_store.get(), &DataStore::LightingUpdate);
        QSignalSpy keypad(m_store.get(), &DataStore::ButtonLightingUpdate);
        m_store->SetLightingLevel(3, "Webserver");
        QCOMPARE(int(m_store->GetLightingLevel()), 3);
        QCOMPARE(backlight.at(0).at(0).toInt(), 0);
        QCOMPARE(int(keypad.at(0).at(0).value<unsigned char>()), 0);
        QCOMPARE(keypad.at(0).at(1).value<ButtonLighting>(), BUTTON_WHITE);
    }

    void nightTest_data()
    {
        // A setting of N makes levels 1 to N night; 0 makes every level night, including 0; 255,
        // -1 and a missing key never give night.
        QTest::addColumn<QJsonValue>("setting");
        QTest::addColumn<QList<int>>("nightLevels");
        QTest::newRow("levels 1 and 2") << QJsonValue(2) << QList<int> { 1, 2 };
        QTest::newRow("every level") << QJsonValue(0) << QList<int> { 0, 1, 2, 4, 44, 45 };
        QTest::newRow("255 is never") << QJsonValue(255) << QList<int> {};
        QTest::newRow("-1 is never") << QJsonValue(-1) << QList<int> {};
        QTest::newRow("absent is never") << QJsonValue(QJsonValue::Undefined) << QList<int> {};
        // 300 is cut to its low byte, 44, so levels 1 to 44 are night and 45 and 0 are not.
        QTest::newRow("low byte of 300") << QJsonValue(300) << QList<int> { 1, 2, 4, 44 };
    }
    void nightTest()
    {
        QFETCH(QJsonValue, setting);
        QFETCH(QList<int>, nightLevels);
        QJsonObject config;
        if (!setting.isUndefined())
            config[Config::cNightModeLevel] = setting;
        // Only these sample levels are probed, chosen around the edges of each row's range.
        for (int level : { 0, 1, 2, 4, 44, 45 })
            QCOMPARE(ConfigHandler::IsNightModeEnabled(config, level), nightLevels.contains(level));
    }

    void nightColoursFollowTheLevel()
    {
        // Night mode is set for levels 1 and 2, so moving from the starting level 0 to level 1
        // crosses from day to night.
        m_store->SetNightModeLevel(2);
        QStringList order;
        // The lambdas capture order by reference; connecting with this as context ties them to the
        // test object, and the store is destroyed in cleanup.
        connect(m_store.get(), &DataStore::ConfigUpdate, this, [&] { order << "config"; });
        connect(m_store.get(), &DataStore::MOBPageUpdate, this, [&] { order << "mob"; });

        // The doubled spaces come from QDebug putting a space between each streamed item.
        QTest::ignoreMessage(QtInfoMsg, "Changed to  Night  mode for lighting level  1");
        m_store->SetLightingLevel(1, "Menu");
        QVERIFY(m_store->IsNightModeActive());
        // The config update is emitted before the MOB page update when the mode flips.
        QCOMPARE(order, (QStringList { "config", "mob" }));
        // In night mode the first cell's data colour and the MOB border both turn red.
        QCOMPARE(m_store->GetCellDefinitions(0).first().colourData, QColor(Qt::red));
        QCOMPARE(m_store->GetMOBDefinitions().first().colourBorder, QColor(Qt::red));

        order.clear();
        // Level 2 is also night, so nothing is logged, ConfigUpdate and MOBPageUpdate are not
        // emitted, and order stays empty.
        m_store->SetLightingLevel(2, "Menu"); // still night: nothing logged or rebuilt
        QVERIFY(order.isEmpty());

        QTest::ignoreMessage(QtInfoMsg, "Changed to  Day  mode for lighting level  4");
        m_store->SetLightingLevel(4, "Menu");
        QVERIFY(!m_store->IsNightModeActive());
        QCOMPARE(m_store->GetCellDefinitions(0).first().colourData, QColor(Qt::white));
    }

    void percentLimits_data()
    {
        // Percents are clamped to at least 1 and at most 100, or 105 with overdrive on, and the
        // higher limit applies to every level.
        QTest::addColumn<bool>("overdrive");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("stored");
        QTest::newRow("at least 1") << false << 1 << 0 << 1;
        QTest::newRow("at most 100") << false << 0 << 120 << 100;
        QTest::newRow("at most 105 with overdrive") << true << 0 << 120 << 105;
        QTest::newRow("overdrive for every level") << true << 2 << 104 << 104;
    }
    void percentLimits()
    {
        QFETCH(bool, overdrive);
        QFETCH(int, level);
        QFETCH(int, percent);
        QFETCH(int, stored);
        if (overdrive)
            m_store->SetLightingOverdrive(true);
        m_store->SetLightingPercent(level, percent);
        QCOMPARE(m_store->GetLightingPercent(level), stored);
        // The clamped value is also what the config file holds, read through ConfigHandler.
        QCOMPARE(ConfigHandler::GetLightingPercent(m_sandbox->readConfig(), level), stored);
    }

    void overdriveOff_data()
    {
        // Turning overdrive off lowers any percent above 100 to 100 and leaves lower values alone,
        // with one signal carrying false.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("105 comes down") << 105 << 100;
        QTest::newRow("80 stays") << 80 << 80;
    }
    void overdriveOff()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        m_store->SetLightingOverdrive(true);
        m_store->SetLightingPercent(0, before);
        QSignalSpy spy(m_store.get(), &DataStore::LightingOverdrive);
        m_store->SetLightingOverdrive(false);
        QCOMPARE(m_store->GetLightingPercent(0), after);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
    }

    void perLevelReaders()
    {
        QJsonObject config;
        // These are the readers' fallbacks for a config without a lighting array: 100, 15, 50 and
        // 80 percent, and keypad level 4 for level 1.
        QCOMPARE((QList<int> { ConfigHandler::GetLightingPercent(config, 0),
                               ConfigHandler::GetLightingPercent(config, 1),
                               ConfigHandler::GetLightingPercent(config, 2),
                               ConfigHandler::GetLightingPercent(config, 4) }),
                 (QList<int> { 100, 15, 50, 80 }));
        QCOMPARE(int(ConfigHandler::GetButtonLightingLevel(config, 1)), 4);

        // The entries hold a lowercase colour, an unknown colour, two entries for level 2, an
        // empty colour and an entry whose level is a string.
        config["lighting"]
            = lighting({ level(0, 90, 260, "r"), level(1, 20, 1, "x"), level(2, 30, 2, "G"),
                         level(2, 35, 3, "B"), level(4, 70, 5, ""),
                         QJsonObject { { "level", "4" }, { "percent", 10 } } });
        // A lowercase "r" still reads as red, while "x" and "" read as white.
        QCOMPARE(ConfigHandler::GetButtonLightingColour(config, 0), BUTTON_RED);
        QCOMPARE(ConfigHandler::GetButtonLightingColour(config, 1), BUTTON_WHITE);
        // With two entries for level 2, the later one (35 percent, "B") is the one read.
        QCOMPARE(ConfigHandler::GetButtonLightingColour(config, 2), BUTTON_BLUE);
        QCOMPARE(ConfigHandler::GetButtonLightingColour(config, 4), BUTTON_WHITE);
        QCOMPARE(ConfigHandler::GetLightingPercent(config, 2), 35);
        // The entry with level "4" as a string is not matched, so 70 comes from the numeric entry,
        // not 10.
        QCOMPARE(ConfigHandler::GetLightingPercent(config, 4), 70);
        QCOMPARE(int(ConfigHandler::GetButtonLightingLevel(config, 0)), 4); // low 8 bits of 260
        // Level 3 has neither an entry nor a fallback, so its percent reads as 0.
        QCOMPARE(ConfigHandler::GetLightingPercent(config, 3), 0);

        // A level without an entry keeps its built-in values: writes to it are dropped.
        config["lighting"] = lighting({ level(0, 90, 5, "w") });
        // Level 2 has no entry here, so this write is dropped, while level 0's entry is updated in
        // place and saved as "G".
        ConfigHandler::SetLightingPercent(config, 2, 60);
        ConfigHandler::SetButtonLightingColour(config, 0, BUTTON_GREEN);
        QCOMPARE(config["lighting"].toArray().size(), 1);
        QCOMPARE(ConfigHandler::GetLightingPercent(config, 2), 50);
        QCOMPARE(config["lighting"].toArray()[0].toObject()["buttoncolour"].toString(),
                 QStringLiteral("G"));
    }

    void keypadLightingReachesTheMicrocontroller()
    {
        QSignalSpy keypad(m_store.get(), &DataStore::ButtonLightingUpdate);
        // Level 2 is not the level in use, so neither change emits a keypad signal.
        m_store->SetButtonLightingLevel(2, 4); // not the level in use
        m_store->SetButtonLightingColour(2, BUTTON_GREEN);
        QCOMPARE(keypad.count(), 0);
        // Level 0 is the level in use, so changing its colour reaches the keypad straight away.
        m_store->SetButtonLightingColour(0, BUTTON_OFF);
        QCOMPARE(keypad.count(), 1);
        QCOMPARE(keypad.at(0).at(1).value<ButtonLighting>(), BUTTON_OFF);
        // The one-argument colour setter also emits at once, with keypad level 5 from level 0 in
        // the default config.
        m_store->SetButtonLightingColour(BUTTON_GREEN);
        QCOMPARE(keypad.count(), 2);
        QCOMPARE(int(keypad.at(1).at(0).value<unsigned char>()), 5);
    }

    void bearingModeRenamesHeadingTitles()
    {
        QSignalSpy titles(m_store.get(), &DataStore::TitleUpdate);
        QStringList order;
        connect(m_store.get(), &DataStore::ConfigUpdate, this, [&] { order << "config"; });
        connect(m_store.get(), &DataStore::MOBPageUpdate, this, [&] { order << "mob"; });
        QTest::ignoreMessage(QtInfoMsg, "Bearing mode set to True.");
        // Passing false logs "True": the log names the mode chosen.
        m_store->SetBearingMode(false);

        // Channel 73 ("%M") and channel 109 ("%T") both follow the mode and show a true bearing
        // sign, while channel 105 keeps its magnetic sign.
        QCOMPARE(m_store->GetChannelTitle(73, false), QStringLiteral("Heading \u00B0T"));
        QCOMPARE(m_store->GetChannelTitle(105, false), QStringLiteral("Course \u00B0M"));
        QCOMPARE(m_store->GetChannelTitle(109, false), QStringLiteral("Wind Dir \u00B0T"));
        QCOMPARE(titles.count(), 2); // the channels of the six that have a record
        QCOMPARE(order, (QStringList { "config", "mob" }));
        // The placeholder is rewritten in the saved channels file too, so the mode survives a
        // restart.
        QVERIFY(m_sandbox->home.read(DataFiles::cChannels).contains("\"Heading %T\""));

        order.clear();
        QTest::ignoreMessage(QtInfoMsg, "Bearing mode set to Magnetic.");
        m_store->SetBearingMode(true);
        // The second call with the same mode changes nothing, so order gets only one "config" and
        // one "mob".
        m_store->SetBearingMode(true);
        QCOMPARE(m_store->GetChannelTitle(109, false), QStringLiteral("Wind Dir \u00B0M"));
        QCOMPARE(order, (QStringList { "config", "mob" }));
    }

    void screensaver()
    {
        // Showing the splash twice emits splashToggled once; with power save off, showing emits no
        // powerSaveToggled, but hiding emits one.
        QSignalSpy shown(m_store.get(), &DataStore::splashToggled);
        QSignalSpy powerSave(m_store.get(), &DataStore::powerSaveToggled);
        m_store->toggleSplash(true);
        m_store->toggleSplash(true);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(powerSave.count(), 0);
        QVERIFY(m_store->IsScreensaverActive());
        m_store->toggleSplash(false);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(powerSave.count(), 1);

        m_store->SetScreensaverMode(true);
        QVERIFY(m_store->IsScreensaverInPowerSaveMode());
        // With power-save mode on, showing the splash emits powerSaveToggled with true.
        m_store->toggleSplash(true);
        QCOMPARE(powerSave.count(), 2);
        QCOMPARE(powerSave.at(1).at(0).toBool(), true);
    }

    void screensaverAppearance_data()
    {
        // A known preset name gives its colour, an unknown name gives black, a hex value is kept,
        // and power save forces black with no image.
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("powerSave");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("colour");
        QTest::newRow("preset") << "preset2" << false << false << "#80ff80";
        QTest::newRow("no colour") << "nonsense" << false << false << "#000000";
        QTest::newRow("own image") << "#102030" << false << true << "#102030";
        QTest::newRow("power save") << "#102030" << true << true << "#000000";
    }
    void screensaverAppearance()
    {
        QFETCH(QString, background);
        QFETCH(bool, powerSave);
        QFETCH(bool, image);
        QFETCH(QString, colour);
        QJsonObject config = StoreSandbox::defaultConfig();
        config["splashscreen"]
            = QJsonObject { { "splashbackground", background }, { "powersavemode", powerSave } };
        m_sandbox->writeConfig(config);
        // A file at images/splash replaces the default splash image.
        if (image)
            m_sandbox->home.write("images/splash", "picture");
        restart();

        QSignalSpy spy(m_store.get(), &DataStore::SplashUpdate);
        m_store->reloadSplash();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), colour);
        const QString expectedImage = powerSave ? QString()
            : image                             ? "file:///" + m_sandbox->home.file("images/splash")
                                                : DataFiles::cSplashDefault;
        QCOMPARE(spy.at(0).at(1).toString(), expectedImage);
    }

    void powerSaveModeWaitsForTheNextSave()
    {
        // Turning power-save mode on alone is not written to the config: a new store does not see
        // it.
        m_store->SetScreensaverMode(true);
        restart();
        QVERIFY(!m_store->IsScreensaverInPowerSaveMode());
        m_store->SetScreensaverMode(true);
        // Saving another setting also writes out the pending power-save mode, so the next store
        // does see it.
        m_store->SetSoundAlarm(true);
        restart();
        QVERIFY(m_store->IsScreensaverInPowerSaveMode());
    }

private:
    // The old store is destroyed before the new one is made, so two stores never share the sandbox
    // files at the same time.
    void restart()
    {
        m_store.reset();
        m_store = std::make_unique<DataStore>();
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestDeviceSettings)
#include "tst_devicesettings.moc"
