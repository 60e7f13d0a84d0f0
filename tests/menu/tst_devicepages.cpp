// The device pages driven through the real menu controller and state machine: colour
// pages (named colours, presets, hue/saturation/value, day and night targets), lighting
// (codes, options, brightness preview, its limiter and restore), alarm, screensaver,
// theme and orientation.

#include "menu/DevicePages.h"
#include "tests/support/MenuDriver.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <optional>

namespace {

// Two pages of one text cell each, with the built-in lighting, presets and settings.
QJsonObject deviceConfig(const QJsonObject &cell = {})
{
    QJsonObject config = StateMachineRig::pagesOf({ 1, 1 });
    const QJsonObject defaults = StoreSandbox::defaultConfig();
    for (const char *key : { "lighting", "colours", "keysens", "networklighting", "nightmodelevel",
                             "splashscreen", "soundalarm" })
        config.insert(QLatin1String(key), defaults.value(QLatin1String(key)));
    // An empty cell leaves both generated pages untouched. Otherwise the given keys become one
    // field on channel 100 at "0 0 12 12", and that field's page replaces page 0, so every test
    // that passes a cell edits the first cell of the first page.
    if (!cell.isEmpty()) {
        QJsonObject field = cell;
        field.insert("channelnumber", 100);
        field.insert("pos", "0 0 12 12");
        // toArray() hands back a copy, so the edited array only takes effect once it is inserted
        // back under "pagedefinitions".
        QJsonArray pages = config.value("pagedefinitions").toArray();
        pages[0] = StoreSandbox::page({ field });
        config.insert("pagedefinitions", pages);
    }
    return config;
}

// Sets key to value on every lighting entry whose "level" equals level, so duplicate levels are
// all changed. If no entry matches, the config comes back with the same content.
QJsonObject withLighting(QJsonObject config, int level, const char *key, const QJsonValue &value)
{
    QJsonArray lighting = config.value("lighting").toArray();
    for (int i = 0; i < lighting.size(); ++i) {
        QJsonObject entry = lighting.at(i).toObject();
        if (entry.value("level").toInt() == level)
            entry.insert(QLatin1String(key), value);
        // Each entry is written back, matched or not, because toObject() gave a copy. Entries that
        // did not match are rewritten unchanged.
        lighting[i] = entry;
    }
    config.insert("lighting", lighting);
    return config;
}

// Keys from the data screen to a page of "This Display" (0 Alarm .. 4 Theme & Orientation).
QString displayPage(int row)
{
    // The first "M D D D M" reaches "This Display", then one " D" per row, then " M" opens the
    // page. For example, row 2 gives "M D D D M D D M" and row 0 gives "M D D D M M".
    return QStringLiteral("M D D D M") + QStringLiteral(" D").repeated(row) + QStringLiteral(" M");
}

// Keys from the data screen to the title colour page of the first cell.
const QString kTitleColour = QStringLiteral("U M D D M");
// Keys from the data screen to the day and night border colour pages.
const QString kBorderDay = QStringLiteral("M D D M D D D M");
// The same path as kBorderDay with one more "D", so the night page sits on the row directly below
// the day page.
const QString kBorderNight = QStringLiteral("M D D M D D D D M");

// The colour row's last option: it has 15 options (see colourRowRecognisesStoredColours), so
// "Custom" is index 14.
constexpr int kCustom = 14;

// The current value of a published row; -99 for a row that was not published.
// The brightness rows' preview clocks live as long as the program, while every driver's
// fake clock starts afresh: each test moves its clock past all earlier ones.
void pastEarlierPreviews(MenuDriver &menu)
{
    // The offset is shared by the whole run and grows by ten million per call. The Nth call leaves
    // its fresh clock at N times ten million, ahead of every earlier test's clock as long as no
    // test advanced its own clock by more than that.
    static qint64 offset = 0;
    offset += 10'000'000;
    menu.sandbox.clock.advance(offset);
}

// Rows past the end and rows without "active" both give -99. This keeps them apart from -1, which
// the menu publishes when nothing is highlighted.
int active(const MenuDriver &menu, int row)
{
    return menu.rows().value(row).value("active", -99).toInt();
}

QString headingColour(MenuDriver &menu)
{
    // Reads the stored text rather than the resolved colour, so a preset reference comes back as
    // "preset2" and an unknown name as it was written.
    return menu.store->GetColourName(0, 0, HEADING_COLOUR, false, -1);
}

} // namespace

// Each test builds a fresh MenuDriver and drives it with key strings. "M" selects or saves, "U"
// and "D" move, "P" goes back, and "+N" advances the fake clock by N (for example "+100" is the
// 100 ms step in the preview tests).
class TestDevicePages : public QObject
{
    Q_OBJECT

private slots:
    // Maps a stored heading colour to the index the colour row highlights. Names match in any case
    // ("WHITE" is 0). "green" is the named option 6, while "#00ff00" matches nothing. The purple
    // option matches only "#8000ff", not the SVG "purple". Presets match case-sensitively. Unknown
    // or empty text falls to Custom.
    void colourRowRecognisesStoredColours_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("option");
        QTest::newRow("red as hex") << "#ff0000" << 3;
        QTest::newRow("name in any case") << "WHITE" << 0;
        QTest::newRow("green is the SVG green") << "green" << 6;
        QTest::newRow("bright green is no name") << "#00ff00" << kCustom;
        QTest::newRow("purple only as stored") << "#8000ff" << 9;
        QTest::newRow("SVG purple is custom") << "purple" << kCustom;
        QTest::newRow("grey") << "#7f7f7f" << 1;
        QTest::newRow("preset 2") << "preset2" << 12;
        QTest::newRow("preset in another case") << "Preset2" << kCustom;
        QTest::newRow("no colour") << "seaweed" << kCustom;
        QTest::newRow("empty") << "" << kCustom;
    }
    void colourRowRecognisesStoredColours()
    {
        QFETCH(QString, stored);
        QFETCH(int, option);
        MenuDriver menu(deviceConfig({ { "headingcolour", stored } }));
        menu.press(kTitleColour);
        QCOMPARE(menu.title(), QStringLiteral("Title Colour"));
        QCOMPARE(menu.state(), Backend::MENU_COLOUR);
        QCOMPARE(active(menu, 0), option);
        // The option list always has 15 entries, whatever was stored.
        QCOMPARE(menu.rows().at(0).value("options").toList().size(), 15);
    }

    // A custom hex shows the hue, saturation and value rows below the colour row. Choosing a named
    // colour hides them again, so the cursor cannot move below row 0.
    void namedColourIsStoredAndHidesTheComponents()
    {
        MenuDriver menu(deviceConfig({ { "headingcolour", "#123456" } }));
        menu.press(kTitleColour);
        QCOMPARE(active(menu, 0), kCustom);
        menu.press("D");
        QCOMPARE(menu.menuIndex(), 1); // "Custom": the hue row can be reached
        menu.press("U M");
        QCOMPARE(menu.menuIndex(), kCustom);
        // From Custom at 14, four "U" presses land on 10 (Magenta). The component rows then show
        // its HSV: hue 300 appears as option 30 because hue options step by 10.
        menu.press("U U U U M"); // "Preset 3" .. "Magenta", save
        QCOMPARE(headingColour(menu), QStringLiteral("#ff00ff"));
        QCOMPARE(active(menu, 0), 10);
        QCOMPARE(active(menu, 1), 30); // 300 degrees
        QCOMPARE(active(menu, 2), 100);
        QCOMPARE(active(menu, 3), 100);
        menu.press("D");
        QCOMPARE(menu.menuIndex(), 0); // nothing to edit below a named colour
        menu.press("P");
        // Leaving with "P" must leave the global dropdownOveride at -1.
        QCOMPARE(dropdownOveride, -1);
    }

    // Hue shows as round(hue / 10). Saturation and value show as round(x * 100 / 255). For
    // example, 356 becomes 35.6, which rounds to 36 (360). Grey 127/255 gives 49.8, which rounds
    // to 50. 128/255 gives 50 and 64/255 gives 25.
    void componentsRoundToTheirOptions_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("356 degrees shows 360")
            << QColor::fromHsv(356, 255, 255) << QList { 36, 100, 100 };
        QTest::newRow("354 degrees shows 350")
            << QColor::fromHsv(354, 255, 255) << QList { 35, 100, 100 };
        QTest::newRow("grey has no hue") << QColor("#7f7f7f") << QList { 0, 0, 50 };
        QTest::newRow("black") << QColor("black") << QList { 0, 0, 0 };
        QTest::newRow("half saturation") << QColor::fromHsv(120, 128, 64) << QList { 12, 50, 25 };
    }
    void componentsRoundToTheirOptions()
    {
        QFETCH(QColor, colour);
        QFETCH(QList<int>, shown);
        MenuDriver menu(deviceConfig({ { "headingcolour", colour.name() } }));
        menu.press(kTitleColour);
        QCOMPARE((QList<int> { active(menu, 1), active(menu, 2), active(menu, 3) }), shown);
        // The hue row offers 0..360 in steps of 10, which is 37 entries. The saturation and value
        // rows offer 0..100, which is 101 entries.
        QCOMPARE(menu.rows().at(1).value("options").toList().size(), 37);
        QCOMPARE(menu.rows().at(1).value("options").toList().last().toInt(), 360);
        QCOMPARE(menu.rows().at(2).value("options").toList().size(), 101);
        // Leaving and reopening the page must not append the generated options a second time.
        menu.press("P M");
        QCOMPARE(menu.rows().at(1).value("options").toList().size(), 37); // not added again
    }

    void componentChoiceStoresTheHsvColour()
    {
        MenuDriver menu(
            deviceConfig({ { "headingcolour", QColor::fromHsv(200, 255, 255).name() } }));
        menu.press(kTitleColour);
        QCOMPARE(active(menu, 1), 20);
        // Down to the hue row, open it at 20, two "D" presses move it to 22, save. The stored
        // colour gets hue 220 and no longer matches a name, so row 0 shows Custom.
        menu.press("D M D D M"); // hue 200 -> 220 degrees, save
        QCOMPARE(QColor(headingColour(menu)).hsvHue(), 220);
        QCOMPARE(active(menu, 1), 22);
        QCOMPARE(active(menu, 0), kCustom);
        // Saturation 0 keeps the hue shown while the page stays open; the colour is
        // white, and shows as "White" at once.
        menu.press("D M");
        QCOMPARE(menu.menuIndex(), 100);
        // Saturation wraps from 100 to 0. At full value that gives #ffffff, which row 0 recognises
        // as White (0) at once. The hue row keeps 22 because a grey has no hue of its own.
        menu.press("D M"); // wraps to 0
        QCOMPARE(headingColour(menu), QStringLiteral("#ffffff"));
        QCOMPARE(active(menu, 1), 22);
        QCOMPARE(active(menu, 0), 0);
    }

    void hueOf360IsHueZero()
    {
        MenuDriver menu(
            deviceConfig({ { "headingcolour", QColor::fromHsv(350, 255, 255).name() } }));
        menu.press(kTitleColour);
        QCOMPARE(active(menu, 1), 35);
        // Hue option 36 (360 degrees) is stored as the same colour as hue 0, #ff0000, which the
        // colour row then names Red (3).
        menu.press("D M D M");
        QCOMPARE(headingColour(menu), QStringLiteral("#ff0000"));
        QCOMPARE(active(menu, 1), 36);
        QCOMPARE(active(menu, 0), 3);
    }

    // Both heading and font refer to preset2, which starts as #80ff80 with saturation 127/255,
    // shown as 50. Editing saturation rewrites the preset itself: the heading keeps the text
    // "preset2". The font colour, which refers to the same preset, resolves to the new colour,
    // with saturation round(0.49 * 255) = 125.
    void presetChangesThroughItsReference()
    {
        MenuDriver menu(
            deviceConfig({ { "headingcolour", "preset2" }, { "fontcolour", "preset2" } }));
        menu.press(kTitleColour);
        QCOMPARE(active(menu, 0), 12);
        QCOMPARE(menu.backend->property("preset2").value<QColor>(), QColor("#80ff80"));
        menu.press("D D M U M"); // saturation 50 -> 49
        QCOMPARE(headingColour(menu), QStringLiteral("preset2"));
        const QColor preset = menu.store->GetColourPreset(PRESET2);
        QCOMPARE(preset.hsvSaturation(), qRound(0.49 * 255));
        QCOMPARE(menu.store->GetColour(0, 0, FONT_COLOUR, false, -1), preset);
        QCOMPARE(active(menu, 0), 12);
    }

    void customCutsThePresetLoose()
    {
        MenuDriver menu(deviceConfig({ { "headingcolour", "preset1" } }));
        menu.press(kTitleColour);
        // From the preset option, three "D" presses reach Custom (14). Saving Custom writes the
        // preset's current colour as plain hex, so later edits of preset1 no longer reach this
        // cell.
        menu.press("M D D D M"); // "Preset 1" -> "Custom", save
        QCOMPARE(headingColour(menu), QStringLiteral("#ff8080"));
        QCOMPARE(active(menu, 0), kCustom); // chosen on this visit
        menu.press("P M");
        // On the next visit #ff8080 matches no named colour, so Custom stays highlighted.
        QCOMPARE(active(menu, 0), kCustom);
    }

    // Red reached through the value row shows as "Red" at once, unless a choice of the
    // colour row was made on this visit: then from the next visit on.
    void namedColourReachedThroughComponents_data()
    {
        QTest::addColumn<QString>("choose");
        QTest::addColumn<int>("shown");
        QTest::newRow("no choice") << QString() << 3;
        QTest::newRow("custom chosen") << QStringLiteral("M M") << kCustom;
    }
    // #fa0000 has value 250/255, shown as 98. Raising value to 100 stores #ff0000. Without a
    // colour-row choice, row 0 shows Red (3) at once. After "M M" has saved Custom on this visit,
    // Custom stays highlighted until the page is opened again.
    void namedColourReachedThroughComponents()
    {
        QFETCH(QString, choose);
        QFETCH(int, shown);
        MenuDriver menu(deviceConfig({ { "headingcolour", "#fa0000" } }));
        menu.press(kTitleColour);
        QCOMPARE(active(menu, 3), 98);
        menu.press(choose);
        menu.press("D D D M D D M"); // value 98 -> 100, save
        QCOMPARE(headingColour(menu), QStringLiteral("#ff0000"));
        QCOMPARE(active(menu, 0), shown);
        menu.press("P M");
        QCOMPARE(active(menu, 0), 3);
    }

    void dayAndNightTargets_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("night");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hasTwin");
        QTest::newRow("border by day") << kBorderDay << false << int(BORDER_COLOUR) << true;
        QTest::newRow("border by night") << kBorderNight << true << int(BORDER_COLOUR) << true;
        QTest::newRow("cell title by night")
            << QStringLiteral("U M U U M M") << true << int(HEADING_COLOUR) << true;
        QTest::newRow("screensaver")
            << displayPage(2) + QStringLiteral(" D M") << false << int(SPLASH_COLOUR) << false;
    }
    // kind arrives as an int and goes back through cellColour for each store call. Where day and
    // night are separate colours, the opposite one is preset to #123456 first, so the test can
    // show that saving on one side leaves the other side alone.
    void dayAndNightTargets()
    {
        QFETCH(QString, keys);
        QFETCH(bool, night);
        QFETCH(int, kind);
        QFETCH(bool, hasTwin);
        MenuDriver menu(deviceConfig());
        const auto colour = [&](bool atNight) {
            return menu.store->GetColour(0, 0, cellColour(kind), atNight, -1).name();
        };
        // The other of day and night has a colour of its own, which must stay.
        if (hasTwin)
            menu.store->SetColour(0, 0, cellColour(kind), QColor("#123456"), !night, -1);
        menu.press(keys);
        QCOMPARE(menu.state(), Backend::MENU_COLOUR);
        menu.press("M");
        // Onto "Orange" from wherever the row stands; a named choice, saved.
        while (menu.menuIndex() != 4)
            menu.press("D");
        menu.press("M");
        QCOMPARE(colour(night), QStringLiteral("#ffa500"));
        if (hasTwin)
            QCOMPARE(colour(!night), QStringLiteral("#123456"));
    }

    // Row 0 is network lighting (on 0, off 1). Row 6 is night mode: -1, 255 and 3 all show option
    // 0, while codes 0, 4 and 2 show 4, 3 and 2. Rows 5 and 2 are the brightness of lighting
    // levels 0 and 1, where the highlighted option equals the stored percent.
    void lightingRowsShowTheStoredCodes_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("option");
        const QJsonObject base = deviceConfig();
        const auto set = [&](const char *key, const QJsonValue &value) {
            QJsonObject c = base;
            c.insert(QLatin1String(key), value);
            return c;
        };
        QTest::newRow("network lighting on") << set("networklighting", true) << 0 << 0;
        QTest::newRow("network lighting off") << set("networklighting", false) << 0 << 1;
        QTest::newRow("night mode at none (-1)") << set("nightmodelevel", -1) << 6 << 0;
        QTest::newRow("night mode at none (255)") << set("nightmodelevel", 255) << 6 << 0;
        QTest::newRow("night mode at 3") << set("nightmodelevel", 3) << 6 << 0;
        QTest::newRow("night mode at high") << set("nightmodelevel", 0) << 6 << 4;
        QTest::newRow("night mode at medium-high") << set("nightmodelevel", 4) << 6 << 3;
        QTest::newRow("night mode at low-medium") << set("nightmodelevel", 2) << 6 << 2;
        QTest::newRow("high brightness") << withLighting(base, 0, "percent", 87) << 5 << 87;
        QTest::newRow("low brightness") << withLighting(base, 1, "percent", 12) << 2 << 12;
    }
    void lightingRowsShowTheStoredCodes()
    {
        QFETCH(QJsonObject, config);
        QFETCH(int, row);
        QFETCH(int, option);
        MenuDriver menu(config);
        menu.press(displayPage(1));
        QCOMPARE(menu.title(), QStringLiteral("Lighting"));
        // The Lighting page always has 8 rows, whatever the stored values.
        QCOMPARE(menu.rows().size(), 8);
        QCOMPARE(active(menu, row), option);
    }

    // Level codes map to options 0→3, 4→2, 2→1 and 1→0. Code 3 has no option of its own and shows
    // as option 0.
    void lightingLevelFollowsItsCodes_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("option");
        QTest::newRow("high") << 0 << 3;
        QTest::newRow("medium-high") << 4 << 2;
        QTest::newRow("low-medium") << 2 << 1;
        QTest::newRow("low") << 1 << 0;
        QTest::newRow("3 is not offered") << 3 << 0;
    }
    void lightingLevelFollowsItsCodes()
    {
        QFETCH(int, level);
        QFETCH(int, option);
        MenuDriver menu(deviceConfig());
        menu.store->SetLightingLevel((unsigned char)level, QStringLiteral("Test"));
        menu.press(displayPage(1));
        QCOMPARE(active(menu, 1), option);
    }

    void choosingLightingOptionsStoresTheirCodes()
    {
        MenuDriver menu(deviceConfig());
        menu.store->SetLightingLevel(0, QStringLiteral("Test"));
        QSignalSpy lighting(menu.store.get(), &DataStore::LightingUpdate);
        menu.press(displayPage(1));
        // Saving the option that is already set still stores it and emits one LightingUpdate, with
        // the source "Menu" as its second argument.
        menu.press("D M M"); // "Lighting Level": "High" again re-applies it
        QCOMPARE(lighting.size(), 1);
        QCOMPARE(lighting.last().at(1).toString(), QStringLiteral("Menu"));
        // From High (option 3), two "D" presses wrap through 0 to option 1, which stores level
        // code 2.
        menu.press("M D D M"); // wraps to "Low-Medium"
        QCOMPARE(menu.store->GetLightingLevel(), 2);
        menu.press("D D D D D M U M"); // "Night Mode At": "None" wraps up to "High"
        QCOMPARE(menu.store->GetNightModeLevel(), 0);
        QCOMPARE(active(menu, 6), 4);
        menu.press("M D M"); // and back down to "None"
        // "None" is stored as 255, even though -1 and 3 also display as "None".
        QCOMPARE(menu.store->GetNightModeLevel(), 255);
        QCOMPARE(active(menu, 6), 0);
        menu.press("U U U U U U M D M"); // "Network Lighting" off
        QVERIFY(!menu.store->UseNetworkLighting());
    }

    void brightnessDigitsAreBounded()
    {
        MenuDriver menu(deviceConfig());
        menu.press(displayPage(1));
        QCOMPARE(menu.rows().at(2).value("tens").toInt(), 2);
        QCOMPARE(menu.rows().at(5).value("tens").toInt(), 3);
        QCOMPARE(menu.rows().at(5).value("unit").toString(), QStringLiteral("%"));
        // On row 5 (High), the units digit is opened, and "U" cannot take the value past 100.
        menu.press("D D D D D M M U"); // "High": its units digit stops at 100
        QCOMPARE(menu.menuIndex(), 100);
        menu.press("M P P"); // saved, closed, back to the list
        menu.store->SetLightingOverdrive(true);
        // After overdrive is switched on, re-entering the page shows 105 as the High row's value.
        menu.press("M"); // Lighting again: "High" now allows 105
        QCOMPARE(active(menu, 5), 105);
    }

    void previewShowsTheCandidateOnTheActiveLevel()
    {
        MenuDriver menu(withLighting(deviceConfig(), 1, "percent", 20));
        pastEarlierPreviews(menu);
        menu.store->SetLightingLevel(0, QStringLiteral("Test"));
        QSignalSpy lighting(menu.store.get(), &DataStore::LightingUpdate);
        // Editing Low's digit previews the candidate on whichever level is active, here level 0.
        // The preview shows Low's 20 on High before anything is saved.
        menu.press(displayPage(1) + " D D M M"); // "Low": open its units digit
        QCOMPARE(menu.store->GetLightingPercent(0), 20); // the candidate on "High"
        menu.press("+100 U");
        QCOMPARE(menu.store->GetLightingPercent(0), 21);
        menu.press("+100 M"); // saved
        // Saving stores 21 on level 1 and puts level 0 back to its own saved 100. The last
        // LightingUpdate carries 100.
        QCOMPARE(menu.store->GetLightingPercent(0), 100);
        QCOMPARE(menu.store->GetLightingPercent(1), 21);
        QCOMPARE(lighting.last().at(0).toInt(), 100);
    }

    void activeRowKeepsTheSavedValue()
    {
        MenuDriver menu(withLighting(deviceConfig(), 4, "percent", 10));
        pastEarlierPreviews(menu);
        menu.store->SetLightingLevel(0, QStringLiteral("Test"));
        // Two "D" presses on High's digits go from 100 to 98, each one 100 later on the clock so
        // the limiter lets it through.
        menu.press(displayPage(1) + " D D D D D M M D +100 D +100 M");
        QCOMPARE(menu.store->GetLightingPercent(0), 98);
        // Entering 0 on "Medium-High" (its tens digit down) stores 1.
        menu.press("P U M D M D M");
        QCOMPARE(menu.store->GetLightingPercent(4), 1);
        QCOMPARE(menu.store->GetLightingPercent(0), 98);
    }

    void previewsAreLimitedToOneEvery100ms()
    {
        MenuDriver menu(withLighting(deviceConfig(), 1, "percent", 10));
        pastEarlierPreviews(menu);
        menu.store->SetLightingLevel(1, QStringLiteral("Test"));
        QSignalSpy lighting(menu.store.get(), &DataStore::LightingUpdate);
        menu.press(displayPage(1) + " D D M M"); // first preview at once
        QCOMPARE(lighting.size(), 1);
        // Three changes land 0, 50 and 99 after the first preview. The limiter drops all of them,
        // so the count stays at 1.
        menu.press("U +50 U +49 U"); // all within 99 ms of the preview
        QCOMPARE(lighting.size(), 1);
        menu.press("+1 U"); // 100 ms after it
        QCOMPARE(lighting.size(), 2);
        // At 100 after the first preview, the fourth change (10 + 4) is previewed.
        QCOMPARE(menu.store->GetLightingPercent(1), 14);
        menu.press("U"); // skipped, but saving stores what was entered
        QCOMPARE(lighting.size(), 2);
        // The saved percent is the entered value (15), not the last previewed one (14).
        menu.press("M");
        QCOMPARE(menu.store->GetLightingPercent(1), 15);
    }

    void leavingWithoutSavingRestoresThePercent_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("time-out") << "+60000";
        QTest::newRow("lighting key held") << "exit";
    }
    void leavingWithoutSavingRestoresThePercent()
    {
        QFETCH(QString, leave);
        MenuDriver menu(withLighting(deviceConfig(), 1, "percent", 10));
        pastEarlierPreviews(menu);
        menu.store->SetLightingLevel(0, QStringLiteral("Test"));
        // "+100" spaces the edit from the opening preview so it gets through, and level 0 shows
        // the candidate 11.
        menu.press(displayPage(1) + " D D M M +100 U"); // "Low" previewed at "High"
        QCOMPARE(menu.store->GetLightingPercent(0), 11);
        if (leave == QLatin1String("exit"))
            emit menu.keys->exitMenu();
        else
            menu.press(leave);
        QCOMPARE(menu.state(), Backend::DATA);
        // Either exit restores the active level's 100 and leaves level 1 at its saved 10, because
        // the candidate 11 was never saved.
        QCOMPARE(menu.store->GetLightingPercent(0), 100);
        QCOMPARE(menu.store->GetLightingPercent(1), 10);
    }

    void keyBacklightRows()
    {
        MenuDriver menu(deviceConfig());
        // From the first row, "U" moves to the page's last row, which opens Button Lighting.
        menu.press(displayPage(1) + " U M"); // "Button Lighting"
        QCOMPARE(menu.title(), QStringLiteral("Button Lighting"));
        QCOMPARE(menu.rows().size(), 5);
        QCOMPARE(active(menu, 0), 0); // 'w'
        QCOMPARE(active(menu, 4), 5); // "High Brightness": level 0
        QSignalSpy keys(menu.store.get(), &DataStore::ButtonLightingUpdate);
        // Option 2 (Green) is applied to levels 0, 1, 2 and 4, so the colour row shows 2
        // afterwards.
        menu.press("M D D M"); // "Green" for every level
        for (int level : { 0, 1, 2, 4 })
            QCOMPARE(menu.store->GetButtonLightingColour(level), BUTTON_GREEN);
        QCOMPARE(active(menu, 0), 2);
        // Row 1 moves up from 1 to option 0 ("Off"), which stores 0 for level 1 and emits
        // ButtonLightingUpdate.
        menu.press("D M U M"); // "Low Brightness" 1 -> "Off"
        QCOMPARE(menu.store->GetButtonLightingLevel(1), 0);
        QVERIFY(!keys.isEmpty());
    }

    // Stored outside the menu: nothing highlighted, nothing changed until a choice.
    void storedValueOutsideTheOptionsHighlightsNothing_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("row");
        QJsonObject zeroSensitivity = deviceConfig();
        zeroSensitivity.insert("keysens", 0);
        QTest::newRow("button level 9") << withLighting(deviceConfig(), 1, "buttonlevel", 9)
                                        << false << displayPage(1) + " U M D" << 1;
        QTest::newRow("sensitivity 0") << zeroSensitivity << true << "M M" << 0;
    }
    // A stored value that matches no option shows -1. Opening the dropdown highlights nothing.
    // Saving then leaves the config file byte for byte as it was, and one "D" selects the first
    // option.
    void storedValueOutsideTheOptionsHighlightsNothing()
    {
        QFETCH(QJsonObject, config);
        QFETCH(bool, hidden);
        QFETCH(QString, keys);
        QFETCH(int, row);
        MenuDriver menu(config);
        // Static, so the row list the page points to outlives the page.
        static MenuRows hiddenRows { DevicePages::sensitivityRow() };
        // Held in an optional so the hidden page is added at index 0 of the main menu only for the
        // sensitivity case, and stays for the rest of the test. Then "M M" opens it directly.
        std::optional<ScopedMenuPage> hiddenPage;
        if (hidden)
            hiddenPage.emplace(MenuInterface::mainMenu, 0,
                               makePage({ QStringLiteral("Hidden"), EditPage, &hiddenRows }));
        menu.press(keys);
        const QByteArray before = menu.sandbox.home.read(DataFiles::cConfig);
        QCOMPARE(active(menu, row), -1);
        menu.press("M");
        QCOMPARE(menu.openDropdown(), row);
        QCOMPARE(menu.menuIndex(), -1);
        menu.press("M"); // saving with nothing highlighted
        QCOMPARE(menu.sandbox.home.read(DataFiles::cConfig), before);
        QCOMPARE(active(menu, row), -1);
        menu.press("M D M"); // the first option
        QCOMPARE(active(menu, row), 0);
    }

    void sensitivityAndOverdrive()
    {
        QJsonObject config = deviceConfig();
        config.insert("keysens", 9);
        MenuDriver menu(config);
        // The lambda builds the page once from static rows: overdrive on row 0 and sensitivity on
        // row 1.
        ScopedMenuPage hidden(MenuInterface::mainMenu, 0, [] {
            static MenuRows rows { DevicePages::lightingOverdriveRow(),
                                   DevicePages::sensitivityRow() };
            return makePage({ QStringLiteral("Hidden"), EditPage, &rows });
        }());
        QSignalSpy sensitivity(menu.store.get(), &DataStore::KeySensitivty);
        menu.press("M M");
        // keysens 9 highlights option 5, which the existing note names "6".
        QCOMPARE(active(menu, 1), 5); // 9 highlights "6"
        QCOMPARE(active(menu, 0), 1);
        QCOMPARE(menu.rows().at(0).value("options").toList().first().toString(),
                 QStringLiteral("\ue013 VOID WARRANTY"));
        menu.press("D M D M");
        // Moving the sensitivity one option down emits KeySensitivty with 1.
        QCOMPARE(sensitivity.last().at(0).toInt(), 1);
        // Up to the overdrive row, then the first option, which turns overdrive on and logs
        // exactly one critical message.
        menu.press("U M U M");
        QVERIFY(menu.store->IsLightingOverdrive());
        QCOMPARE(
            menu.log.texts(QtCriticalMsg),
            QStringList({ "Lighting overdrive enabled\n\r**** VOID BACKLIGHT WARRANTY ****" }));
    }

    void alarmRows()
    {
        MenuDriver menu(deviceConfig());
        QSignalSpy announced(menu.store.get(), &DataStore::AlarmUpdate);
        menu.press(displayPage(0));
        QCOMPARE(menu.rows().size(), 2);
        // The page has 2 rows. "showalarm" false shows as option 1, so option 0 is true.
        QCOMPARE(active(menu, 0), 1); // "showalarm" false
        menu.press("M U M");
        QVERIFY(menu.store->GetShowAlarm());
        QCOMPARE(announced.last().at(0).toBool(), true);
        // The choice is both announced through AlarmUpdate and written to the config file.
        QCOMPARE(menu.sandbox.readConfig().value("showalarm").toBool(), true);
        const bool relay = menu.store->GetSoundAlarm();
        // Whatever the sound alarm was, one "D" in its two-option row flips it.
        menu.press("D M D M");
        QCOMPARE(menu.store->GetSoundAlarm(), !relay);
    }

    void screensaverRowShowsItAndLeaves()
    {
        MenuDriver menu(deviceConfig());
        QSignalSpy toggled(menu.store.get(), &DataStore::splashToggled);
        menu.press(displayPage(2));
        QCOMPARE(menu.rows().at(0).value("options").toList(), QVariantList { "Show" });
        QCOMPARE(menu.rows().at(1).value("type").toString(), QStringLiteral("dropdown"));
        // Cleared so that only events from the next key press are checked.
        menu.timeline.clear();
        menu.press("M");
        // Choosing "Show" emits splashToggled(true), cancels the transition and leaves the menu,
        // so no edit state remains.
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.last().at(0).toBool(), true);
        QVERIFY(menu.timeline.contains("cancelTransition"));
        QVERIFY(menu.timeline.contains("exitMenu"));
        QVERIFY(menu.state() != Backend::MENU_EDIT);
    }

    void screensaverModeChangesTheAppearance()
    {
        MenuDriver menu(deviceConfig());
        QSignalSpy splash(menu.store.get(), &DataStore::SplashUpdate);
        // Row 2, option 1 switches on power-save mode. The splash colour is announced as #000000
        // and the row then shows 1.
        menu.press(displayPage(2) + " D D M D M");
        QVERIFY(menu.store->IsScreensaverInPowerSaveMode());
        QCOMPARE(splash.last().at(0).toString(), QStringLiteral("#000000"));
        QCOMPARE(active(menu, 2), 1);
    }

    void themeIsAnnounced()
    {
        MenuDriver menu(deviceConfig());
        // Theme starts false, so choosing option 1 must announce true. The page keeps its title
        // afterwards.
        menu.store->SetMenuTheme(false);
        QSignalSpy theme(menu.store.get(), &DataStore::MenuTheme);
        menu.press(displayPage(4) + " M D M");
        QCOMPARE(theme.last().at(0).toBool(), true);
        QCOMPARE(menu.title(), QStringLiteral("Theme & Orientation"));
        QCOMPARE(active(menu, 0), 1);
    }

    void orientationGoesThroughTheBootTool_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("angle");
        QTest::addColumn<int>("quits");
        // The sandbox's display is in portrait.
        QTest::newRow("portrait again") << 1 << "270" << 0;
        QTest::newRow("landscape") << 0 << "0" << 1;
    }
    // Row 1 starts at portrait (1). Either choice, even the current one, runs fw_setenv once with
    // "splash_orientation" and the angle, and stores the orientation name in the config. Only a
    // change of orientation quits the program.
    void orientationGoesThroughTheBootTool()
    {
        QFETCH(int, option);
        QFETCH(QString, angle);
        QFETCH(int, quits);
        MenuDriver menu(deviceConfig());
        menu.press(displayPage(4) + " D");
        QCOMPARE(active(menu, 1), 1);
        // "M U M" moves from portrait (1) up to landscape (0). "M M" saves portrait unchanged.
        menu.press(option == 0 ? "M U M" : "M M");
        QCOMPARE(menu.sandbox.runner.calls.size(), 1);
        QCOMPARE(menu.sandbox.runner.calls.first().program, QStringLiteral("fw_setenv"));
        QCOMPARE(menu.sandbox.runner.calls.first().args,
                 QStringList({ QStringLiteral("splash_orientation"), angle }));
        QCOMPARE(menu.sandbox.lifecycle.quitCount, quits);
        QCOMPARE(menu.sandbox.readConfig().value("orientation").toString(),
                 option == 0 ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    }
};

// Runs every private slot of TestDevicePages as a test, once per data row where a _data slot
// exists.
QTEST_MAIN(TestDevicePages)
#include "tst_devicepages.moc"
