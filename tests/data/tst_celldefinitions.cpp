/*
 * Checks how cell definitions, rules and colours are read from a JSON configuration, both through
 * ConfigHandler's static readers and through a DataStore built over files that a StoreSandbox
 * writes. The helpers in the anonymous namespace build field objects and a table of three colour
 * presets. Each test builds a config from StoreSandbox::page and minimalConfig, then compares
 * fields of the resulting Backend::Cell or Backend::Rule values. Tests that need a DataStore write
 * the config and the titles into the sandbox first and construct the store afterwards, so the
 * store starts from those files. Cleanup drops the store before the sandbox whose clock it reads.
 */
#include "data/ConfigHandler.h"
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonArray>
#include <QTest>

#include <cmath>

namespace {

// Fallback colours the assertions expect when a cell names none or names one that cannot be
// resolved: white for data and heading, black for background.
const QColor kRed(Qt::red);
const QColor kWhite(Qt::white);
const QColor kBlack(Qt::black);

// Builds one field definition. Because extra is taken by value, the caller's keys are kept, while
// channelnumber and pos replace any keys of the same name. channels may be one number or an array;
// field(65, ...) is expected to read back as the one-element list {65}.
QJsonObject field(const QJsonValue &channels, const QString &pos, QJsonObject extra = {})
{
    extra["channelnumber"] = channels;
    extra["pos"] = pos;
    return extra;
}

// Replaces any colours object with the three presets the assertions rely on: preset1 #ff8080,
// preset2 #80ff80, preset3 #8080ff.
QJsonObject withColours(QJsonObject config)
{
    config["colours"] = QJsonObject { { "preset1", "#ff8080" },
                                      { "preset2", "#80ff80" },
                                      { "preset3", "#8080ff" } };
    return config;
}

} // namespace

class TestCellDefinitions : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh sandbox. m_store stays empty unless a test builds one after writing
    // its files.
    void init() { m_sandbox = std::make_unique<StoreSandbox>(); }
    void cleanup()
    {
        // The store goes first, because it depends on the sandbox (the liveValuesReachTheCells
        // test ages values by moving the sandbox's clock).
        m_store.reset();
        m_sandbox.reset();
    }

    // A 2 by 2 grid of 6 by 6 cells, one of each type. Together they cover a hex font colour, a
    // preset reference, a named colour ("navy"), a three-digit hex ("#123" read as #112233), two
    // channels in an array, and bar bounds including a negative minimum.
    void pageOfEachCellType()
    {
        QJsonObject page = StoreSandbox::page({
            field(65, "0 0 6 6", { { "fontcolour", "#00ff00" } }),
            field(
                QJsonArray { 73, 105 }, "6 0 6 6",
                { { "type", "analogue" }, { "analoguetype", "hdg" }, { "misccolour", "preset1" } }),
            field(109, "0 6 6 6",
                  { { "type", "graph" }, { "graphtype", "day" }, { "backgroundcolour", "navy" } }),
            field(
                56, "6 6 6 6",
                { { "type", "bar" }, { "max", 2000 }, { "min", -5 }, { "headingcolour", "#123" } }),
        });
        // A page-level border given as a preset reference; every cell on the page is expected to
        // carry it in colourBorder, resolved to #80ff80.
        page["bordercolour"] = "preset2";
        const QJsonObject config = withColours(StoreSandbox::minimalConfig({ page }));
        const QList<Backend::Cell> cells = ConfigHandler::GetCellDefinitions(config, 0);
        QCOMPARE(cells.size(), 4);

        QCOMPARE(cells[0].type, Backend::TEXT);
        QCOMPARE(cells[0].colourData, QColor(Qt::green));
        QCOMPARE(cells[0].colourBackground, kBlack);
        QCOMPARE(cells[0].colourHeading, kWhite);
        QCOMPARE(cells[0].colourBorder, QColor("#80ff80"));

        QCOMPARE(cells[1].type, Backend::ANALOGUE);
        QCOMPARE(cells[1].analogueOverride, Backend::HEADING);
        QCOMPARE(cells[1].channel, (QVariantList { 73, 105 }));
        QCOMPARE(cells[1].colourMisc, QColor("#ff8080"));
        // No graphtype on this analogue cell, so the default period is expected.
        QCOMPARE(cells[1].graphperiod, PERIOD_5MIN);

        QCOMPARE(cells[2].type, Backend::GRAPH);
        QCOMPARE(cells[2].graphperiod, PERIOD_DAY);
        QCOMPARE(cells[2].colourBackground, QColor("navy"));
        QCOMPARE((QList<int> { cells[2].x, cells[2].y, cells[2].spanX, cells[2].spanY }),
                 (QList<int> { 0, 6, 6, 6 }));

        QCOMPARE(cells[3].type, Backend::BAR);
        QCOMPARE(cells[3].max, 2000.0);
        QCOMPARE(cells[3].min, -5.0);
        QCOMPARE(cells[3].colourHeading, QColor("#112233"));
        // Only the bar cell sets bounds; the text cell is expected to have NaN for both, not 0.
        QVERIFY(std::isnan(cells[0].max) && std::isnan(cells[0].min));
    }

    void droppedFieldKeepsLaterIndices()
    {
        // Night override that changes only the font colour, so the night cell differs from its day
        // cell in one key.
        const QJsonObject dayOverride { { "fontcolour", "#ff0000" } };
        QJsonObject page = StoreSandbox::page({
            field(1, "0 0 6 6"),
            field(2, "0 0 6", { { "nightmode", dayOverride } }),
            field(3, "6 0 6 6", { { "nightmode", dayOverride } }),
            field(4, "0  6 6 6", { { "nightmode", QJsonObject { { "pos", "1 1 1 1 1" } } } }),
            field(5, "0 0 1 1", { { "nightmode", dayOverride } }),
        });
        page["numberoffields"] = 4; // the fifth field gives no cell, day or night
        const QJsonObject config = StoreSandbox::minimalConfig({ page });

        // The field with channel 2 has a pos of only three numbers and yields no cell. That leaves
        // 3 night cells from the 4 counted fields.
        const QList<Backend::Cell> night = ConfigHandler::GetNightModeCellDefinitions(config, 0);
        QCOMPARE(night.size(), 3);
        // index keeps the field's place in fielddefinitions, not its place in the returned list.
        // The channel-3 field is second in the list but keeps index 2 because the field before it
        // was dropped.
        QCOMPARE(night[1].index, 2);
        QCOMPARE(night[1].channel, QVariantList { 3 });
        QCOMPARE(night[1].colourData, kRed);
        // Field 1 has no night object, so it falls back to white, while field 3's override gives
        // red.
        QCOMPARE(night[0].colourData, kWhite);
        // Two blanks give an empty second part: column 0, row 0, span 6 by 6; the night
        // "pos" with five numbers is ignored.
        QCOMPARE((QList<int> { night[2].x, night[2].y, night[2].spanX, night[2].spanY }),
                 (QList<int> { 0, 0, 6, 6 }));
    }

    // Each row gives the day object, the night object placed under its "nightmode", and the
    // expected night type, period and channels. Type and period are compared as ints.
    void nightOverrides_data()
    {
        QTest::addColumn<QJsonObject>("day");
        QTest::addColumn<QJsonObject>("night");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("period");
        QTest::addColumn<QVariantList>("channels");
        const QJsonObject text { { "type", "text" } };
        // A night "graph" with no graphtype gets the same period as a non-graph cell.
        QTest::newRow("graph without span")
            << text << QJsonObject { { "type", "graph" } } << 2 << 300 << QVariantList { 65 };
        QTest::newRow("graph of an hour")
            << text << QJsonObject { { "type", "graph" }, { "graphtype", "hour" } } << 2 << 3600
            << QVariantList { 65 };
        // A graphtype on a cell that stays text does not change the period.
        QTest::newRow("span of a text cell")
            << text << QJsonObject { { "graphtype", "hour" } } << 0 << 300 << QVariantList { 65 };
        // An unknown night type reads as text (0), not as the day's graph.
        QTest::newRow("unknown type")
            << QJsonObject { { "type", "graph" } } << QJsonObject { { "type", "dial" } } << 0 << 300
            << QVariantList { 65 };
        // An empty night channel array gives an empty list rather than falling back to the day's
        // channel 65.
        QTest::newRow("no channels") << text << QJsonObject { { "channelnumber", QJsonArray() } }
                                     << 0 << 300 << QVariantList {};
        QTest::newRow("single channel")
            << text << QJsonObject { { "channelnumber", 73 } } << 0 << 300 << QVariantList { 73 };
    }
    // Besides the night cell, checks that the day definition keeps channel 65 whatever the night
    // object says.
    void nightOverrides()
    {
        QFETCH(QJsonObject, day);
        QFETCH(QJsonObject, night);
        QFETCH(int, type);
        QFETCH(int, period);
        QFETCH(QVariantList, channels);
        day["nightmode"] = night;
        const QJsonObject config
            = StoreSandbox::minimalConfig({ StoreSandbox::page({ field(65, "0 0 12 12", day) }) });
        const Backend::Cell cell = ConfigHandler::GetNightModeCellDefinitions(config, 0).first();
        QCOMPARE(int(cell.type), type);
        QCOMPARE(int(cell.graphperiod), period);
        QCOMPARE(cell.channel, channels);
        QCOMPARE(ConfigHandler::GetCellDefinitions(config, 0).first().channel, QVariantList { 65 });
    }

    void rules()
    {
        // Four entries, of which the last is not an object. The second lacks a channel, value and
        // valid colour. The third has an upper-case condition and a string value.
        const QJsonArray dayRules {
            QJsonObject { { "channelnumber", QJsonArray { 89 } },
                          { "condition", "lt" },
                          { "value", 30 },
                          { "backgroundcolour", "#0000ff" } },
            QJsonObject { { "condition", "gt" }, { "fontcolour", "nonsense" } },
            QJsonObject { { "condition", "EQ" }, { "value", "5" } },
            "not a rule",
        };
        // Night object holding its own font colour and one rule with no channel or colours, so
        // that rule's fallbacks can only come from the night object.
        const QJsonObject nightHolder { { "fontcolour", "#ff0000" },
                                        { "rules",
                                          QJsonArray { QJsonObject { { "condition", "gt" } } } } };
        const QJsonObject config = withColours(StoreSandbox::minimalConfig(
            { StoreSandbox::page({ field(65, "0 0 12 12",
                                         { { "fontcolour", "preset3" },
                                           { "backgroundcolour", "#101010" },
                                           { "rules", dayRules },
                                           { "nightmode", nightHolder } }) }) }));

        const QList<Backend::Rule> day = ConfigHandler::GetRules(config, 0, 0, false);
        // The non-object entry is skipped, so 4 entries give 3 rules.
        QCOMPARE(day.size(), 3);
        QCOMPARE(day[0].channel, 89);
        QCOMPARE(day[0].condition, Backend::LESS_THAN);
        QCOMPARE(day[0].value, 30.0);
        QCOMPARE(day[0].colourBackground, QColor(Qt::blue));
        QCOMPARE(day[0].colourData, QColor("#8080ff")); // the cell's, through its preset
        // A rule without channelnumber takes the cell's channel, 65.
        QCOMPARE(day[1].channel, 65);
        QCOMPARE(day[1].condition, Backend::GREATER_THAN);
        // "nonsense" is not a colour, so the rule takes the cell's font colour, resolved from
        // preset3.
        QCOMPARE(day[1].colourData, QColor("#8080ff")); // no colour: the cell's
        QCOMPARE(day[1].colourBackground, QColor("#101010"));
        // "EQ" is matched regardless of case, but the string "5" is not read as a number, so value
        // stays 0.
        QCOMPARE(day[2].condition, Backend::EQUAL);
        QCOMPARE(day[2].value, 0.0);

        // Night rules take their fallbacks from the night object, not from the day cell.
        const QList<Backend::Rule> night = ConfigHandler::GetRules(config, 0, 0, true);
        // Night rule fallbacks: the night object has no channel, so channel is 0. It has a red
        // font, so data is red. Heading and background fall to white and black, not to the day
        // cell's #101010.
        QCOMPARE(night.size(), 1);
        QCOMPARE(night[0].channel, 0);
        QCOMPARE(night[0].colourData, kRed);
        QCOMPARE(night[0].colourHeading, kWhite);
        QCOMPARE(night[0].colourBackground, kBlack);
        // The night cell carries the night rules list (1 rule), not the day's 3.
        QCOMPARE(ConfigHandler::GetNightModeCellDefinitions(config, 0).first().rules.size(), 1);
        // Cell 1 does not exist on the page, so there are no rules.
        QCOMPARE(ConfigHandler::GetRules(config, 0, 1, false).size(), 0);
    }

    // Each row names a cell index, a colour kind, the night flag, a rule index (-1 for the cell
    // itself), the stored text expected from GetColourName and the colour expected from GetColour.
    void storedAndResolvedColours_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("night");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("preset reference")
            << 0 << int(HEADING_COLOUR) << false << -1 << "preset3" << QColor("#8080ff");
        QTest::newRow("negative cell reads cell 0")
            << -1 << int(HEADING_COLOUR) << false << -1 << "preset3" << QColor("#8080ff");
        // The text is kept as stored even though preset4 is not in the table; resolving it falls
        // back to white.
        QTest::newRow("missing preset")
            << 0 << int(FONT_COLOUR) << false << -1 << "preset4" << kWhite;
        // Preset references are matched case-sensitively here: "PRESET1" resolves to white, not
        // #ff8080.
        QTest::newRow("upper-case reference")
            << 0 << int(BACKGROUND_COLOUR) << false << -1 << "PRESET1" << kWhite;
        QTest::newRow("night override")
            << 0 << int(FONT_COLOUR) << true << -1 << "#00ff00" << QColor(Qt::green);
        QTest::newRow("day rule") << 0 << int(MISC_COLOUR) << false << 0 << "#0000ff"
                                  << QColor(Qt::blue);
        QTest::newRow("night rule")
            << 0 << int(MISC_COLOUR) << true << 0 << "#ffff00" << QColor(Qt::yellow);
        // Only one day rule exists, so rule 3 reads the cell's own misccolour.
        QTest::newRow("rule past the end")
            << 0 << int(MISC_COLOUR) << false << 3 << "black" << kBlack;
        QTest::newRow("page border")
            << 0 << int(BORDER_COLOUR) << false << -1 << "#7f7f7f" << QColor("#7f7f7f");
        // The night border comes from the page's nightmode object.
        QTest::newRow("night border")
            << 0 << int(BORDER_COLOUR) << true << -1 << "preset2" << QColor("#80ff80");
        // The splash colour comes from splashscreen.splashbackground, whatever cell is given.
        QTest::newRow("screensaver")
            << 0 << int(SPLASH_COLOUR) << false << -1 << "preset1" << QColor("#ff8080");
        // Cell 4 does not exist, so even the splash kind gives an empty text and white.
        QTest::newRow("no such cell") << 4 << int(SPLASH_COLOUR) << false << -1 << "" << kWhite;
    }
    void storedAndResolvedColours()
    {
        QFETCH(int, cell);
        QFETCH(int, kind);
        QFETCH(bool, night);
        QFETCH(int, rule);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        // One cell whose colours cover each case the rows read. Night mode overrides only the font
        // and has its own rule.
        QJsonObject page = StoreSandbox::page({ field(
            65, "0 0 12 12",
            { { "headingcolour", "preset3" },
              { "fontcolour", "preset4" },
              { "backgroundcolour", "PRESET1" },
              { "misccolour", "black" },
              { "rules", QJsonArray { QJsonObject { { "misccolour", "#0000ff" } } } },
              { "nightmode",
                QJsonObject {
                    { "fontcolour", "#00ff00" },
                    { "rules",
                      QJsonArray { QJsonObject { { "misccolour", "#ffff00" } } } } } } }) });
        page["bordercolour"] = "#7f7f7f";
        page["nightmode"] = QJsonObject { { "bordercolour", "preset2" } };
        QJsonObject config = withColours(StoreSandbox::minimalConfig({ page }));
        config["splashscreen"] = QJsonObject { { "splashbackground", "preset1" } };
        // Both files are written before the store is constructed, so the store starts from this
        // config.
        m_sandbox->writeConfig(config);
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();

        QCOMPARE(m_store->GetColourName(0, cell, cellColour(kind), night, rule), text);
        QCOMPARE(m_store->GetColour(0, cell, cellColour(kind), night, rule), colour);
    }

    // Preset lookup with a broken table: preset1 is "nonsense" and preset3 is missing. In both
    // cases GetColourPreset returns the fallback passed in.
    void presetsAndNightBorder()
    {
        // The page sets no day border, so the day cell's border is expected to be white. Only the
        // night object sets one.
        QJsonObject page = StoreSandbox::page({ field(65, "0 0 12 12") });
        page["nightmode"] = QJsonObject { { "bordercolour", "preset2" } };
        QJsonObject config = withColours(StoreSandbox::minimalConfig({ page }));
        config["colours"] = QJsonObject { { "preset1", "nonsense" }, { "preset2", "#80ff80" } };
        QCOMPARE(ConfigHandler::GetNightModeCellDefinitions(config, 0).first().colourBorder,
                 QColor("#80ff80"));
        QCOMPARE(ConfigHandler::GetCellDefinitions(config, 0).first().colourBorder, kWhite);
        QCOMPARE(ConfigHandler::GetColourPreset(config, PRESET1, kWhite), kWhite);
        QCOMPARE(ConfigHandler::GetColourPreset(config, PRESET2, kWhite), QColor("#80ff80"));
        QCOMPARE(ConfigHandler::GetColourPreset(config, PRESET3, kBlack), kBlack);
    }

    // Live channel values must reach cell definitions read through the store. Page 2's first cell
    // shows channel 73, and page -1 (the man-overboard page) shows channel 212.
    void liveValuesReachTheCells()
    {
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_sandbox->writeTitles(
            { { "channels", QJsonObject { { "73", "Heading %M" }, { "212", "Time Elapsed" } } } });
        m_store = std::make_unique<DataStore>();
        m_store->SetChannelData(73, 182.0, QStringLiteral("182"), 0, 1);
        m_store->SetChannelData(212, 65.0, QStringLiteral("1:05"), 0, 1);

        const Backend::Cell heading = m_store->GetCellDefinitions(2).first();
        // The %M in the stored title is expected as a degree sign followed by M.
        QCOMPARE(heading.heading, QStringLiteral("Heading \u00B0M"));
        QCOMPARE(heading.dataString, QStringLiteral("182"));
        QCOMPARE(heading.dataVal, 182.0);

        const Backend::Cell mobCell = m_store->GetCellDefinitions(-1).first();
        QCOMPARE(mobCell.dataString, QStringLiteral("1:05"));
        QCOMPARE(mobCell.dataVal, 65.0);
        // The man-overboard display list gives the channel's title and text, but its dataVal stays
        // 0 even though the value is 65.
        const Backend::Cell mobShown = m_store->GetMOBDefinitions().first();
        QCOMPARE(mobShown.heading, QStringLiteral("Time Elapsed"));
        QCOMPARE(mobShown.dataString, QStringLiteral("1:05"));
        QCOMPARE(mobShown.dataVal, 0.0);
        QCOMPARE(mobShown.colourMisc, kWhite);

        // A value that stopped arriving is shown as dead, never as its last reading.
        m_sandbox->clock.advance(5000);
        QCOMPARE(m_store->GetCellDefinitions(2).first().dataString, QStringLiteral(" OFF"));
        QCOMPARE(m_store->GetCellDefinitions(2).first().dataVal, 182.0);
    }

    // Reads single cell properties from the default config through the store. A cell or page that
    // does not exist gives defaults: TEXT, the 5-minute period, NaN bounds, or an empty list.
    void cellReadersOfTheStore()
    {
        m_sandbox->writeConfig(StoreSandbox::defaultConfig());
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetChannel(1, 2), 109);
        QCOMPARE(m_store->GetChannel(-1, 1), 213);
        QCOMPARE(m_store->GetCellType(2, 0), Backend::ANALOGUE);
        QCOMPARE(m_store->GetCellType(2, 9), Backend::TEXT);
        QCOMPARE(m_store->GetGraphPeriod(3, 1), PERIOD_HOUR);
        QCOMPARE(m_store->GetGraphPeriod(9, 0), PERIOD_5MIN);
        QCOMPARE(m_store->GetBarMax(4, 3), 2000.0);
        // A bar with no min in the default config reads 0, while a non-bar cell reads NaN.
        QCOMPARE(m_store->GetBarMin(4, 3), 0.0);
        QVERIFY(std::isnan(m_store->GetBarMax(0, 0)));
        QVERIFY(std::isnan(m_store->GetBarMin(4, 4)));
        QCOMPARE(m_store->GetCellDefinitions(6).size(), 0);
        QCOMPARE(m_store->GetColourPreset(PRESET2), QColor("#80ff80"));
    }

    // A cell without a channel, and a position past the page's cells, read as "no channel".
    void cellsWithoutChannel()
    {
        m_sandbox->writeConfig(StoreSandbox::minimalConfig(
            { StoreSandbox::page({ field(QJsonArray(), "0 0 12 6"), field(65, "0 6 12 6") }) }));
        m_sandbox->writeTitles({ { "channels", QJsonObject { { "65", "Boat Speed kt" } } } });
        m_store = std::make_unique<DataStore>();
        // Data is stored for channel 0 so that the empty-channel cell can be seen not to pick it
        // up. That cell still shows " OFF" and the "Select Channel" heading.
        m_store->SetChannelData(0, 1.0, QStringLiteral("1"), 0, 1);

        const Backend::Cell empty = m_store->GetCellDefinitions(0).first();
        QCOMPARE(empty.heading, QStringLiteral("Select Channel"));
        QCOMPARE(empty.dataString, QStringLiteral(" OFF"));
        QCOMPARE(m_store->GetChannel(0, 0), -1);
        QCOMPARE(m_store->GetChannel(0, 1), 65);
        QCOMPARE(m_store->GetChannel(0, 2), -1);
        QCOMPARE(m_store->GetChannel(0, -1), -1);
    }

private:
    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestCellDefinitions)
#include "tst_celldefinitions.moc"
