/*
 * Tests editing of colours, rules and night-mode overrides in the JSON config: directly through
 * ConfigHandler's static editors on an in-memory object, and through DataStore, which must save to
 * disk and announce the page on screen. Edit and Action wrap one edit in std::function so
 * data-driven rows can carry it. Helpers build a one-page document around a cell, read pages and
 * first cells back, and chain two edits. Most checks compare a whole cell or page object after the
 * edit, so any key written or dropped beyond the expected ones fails the row.
 */
#include "data/ConfigHandler.h"
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using Edit = std::function<void(QJsonObject &)>;
using Action = std::function<void(DataStore &, int page, int cell)>;
// Needed so QTest::addColumn and QFETCH can carry the two std::function types.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Action)

namespace {

// A text cell in white on black, showing channel 65.
const QJsonObject kCell {
    { "channelnumber", QJsonArray { 65 } },
    { "pos", "0 0 12 12" },
    { "fontcolour", "#ffffff" },
    { "headingcolour", "#ffffff" },
    { "backgroundcolour", "#000000" },
    { "misccolour", "#ffffff" },
};

// Returns a copy of base with entries inserted over it; a key present in both takes the value from
// entries, and base itself is untouched.
QJsonObject with(QJsonObject base, const QJsonObject &entries)
{
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// A "gt" rule on channel 65 with a background colour. kTwoRules holds two of them, with thresholds
// 5 and 10.
QJsonObject rule(double value, const QString &background)
{
    return { { "channelnumber", 65 },
             { "condition", "gt" },
             { "value", value },
             { "backgroundcolour", background } };
}

const QJsonArray kTwoRules { rule(5, "#ff0000"), rule(10, "#ffff00") };

// One page holding the cell.
QJsonObject document(const QJsonObject &cell, const QJsonObject &pageEntries = {})
{
    // Builds a config with a single page holding the cell, with pageEntries merged over the page
    // object.
    return StoreSandbox::minimalConfig({ with(StoreSandbox::page({ cell }), pageEntries) });
}

QJsonObject pageOf(const QJsonObject &config, int page)
{
    // Page -1 means the mobpage object; any other number indexes pagedefinitions.
    return page == -1 ? config["mobpage"].toObject()
                      : config["pagedefinitions"].toArray()[page].toObject();
}

// Only the first field of the page is read back. Edits aimed at other cells are checked by that
// first cell staying the same.
QJsonObject cellOf(const QJsonObject &config, int page = 0)
{
    return pageOf(config, page)["fielddefinitions"].toArray()[0].toObject();
}

// Captures by value so the returned Edit can run after the call. The page is always 0, rule -1
// aims at the cell itself, and cell defaults to 0.
Edit colour(cellColour kind, const char *name, bool night, int rule, int cell = 0)
{
    return [=](QJsonObject &config) {
        ConfigHandler::SetColour(config, 0, cell, kind, QColor(name), night, rule);
    };
}

Edit preset(cellColour kind, colourPreset preset, bool night, int rule)
{
    return [=](QJsonObject &config) {
        ConfigHandler::SetColourToPreset(config, 0, 0, kind, preset, night, rule);
    };
}

// Runs first and then second on the same config, so a row can check what a second edit undoes.
Edit both(const Edit &first, const Edit &second)
{
    return [=](QJsonObject &config) {
        first(config);
        second(config);
    };
}

} // namespace

class TestColourEditing : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_sandbox = std::make_unique<StoreSandbox>(); }
    void cleanup()
    {
        m_store.reset();
        m_sandbox.reset();
    }

    void cellColours_data()
    {
        QTest::addColumn<QJsonObject>("before");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QJsonObject>("after");

        // Cell with the two gt rules, the base for the rule-colour rows.
        const QJsonObject ruled = with(kCell, { { "rules", kTwoRules } });

        QTest::newRow("day colour") << kCell << colour(FONT_COLOUR, "red", false, -1)
                                    << with(kCell, { { "fontcolour", "#ff0000" } });
        // A night colour goes under the cell's "nightmode" object, not over the day key.
        QTest::newRow("night colour is an override of the day one")
            << kCell << colour(FONT_COLOUR, "red", true, -1)
            << with(kCell, { { "nightmode", QJsonObject { { "fontcolour", "#ff0000" } } } });
        // Setting the night colour back to white, the day value, removes the key but leaves an
        // empty nightmode object.
        QTest::newRow("night colour set back to the day one leaves no override")
            << kCell
            << both(colour(FONT_COLOUR, "red", true, -1), colour(FONT_COLOUR, "white", true, -1))
            << with(kCell, { { "nightmode", QJsonObject() } });
        QTest::newRow("day rule colour")
            << ruled << colour(HEADING_COLOUR, "lime", false, 1)
            << with(kCell,
                    { { "rules",
                        QJsonArray { kTwoRules[0],
                                     with(kTwoRules[1].toObject(),
                                          { { "headingcolour", "#00ff00" } }) } } });
        // With no night rules yet, a night rule edit copies the day rules into nightmode.rules and
        // then edits the copy; the day rules stay as they were.
        QTest::newRow("night rule colour starts the night rules from the day rules")
            << ruled << colour(BACKGROUND_COLOUR, "blue", true, 0)
            << with(ruled,
                    { { "nightmode",
                        QJsonObject {
                            { "rules", QJsonArray { rule(5, "#0000ff"), kTwoRules[1] } } } } });
        // When the edited night rules end up equal to the day rules, the night rules key is
        // dropped.
        QTest::newRow("night rule colour set back to the day one drops the night rules")
            << ruled
            << both(colour(BACKGROUND_COLOUR, "blue", true, 0),
                    colour(BACKGROUND_COLOUR, "red", true, 0))
            << with(ruled, { { "nightmode", QJsonObject() } });
        QTest::newRow("night preset on a rule")
            << ruled << preset(MISC_COLOUR, PRESET1, true, 1)
            << with(ruled,
                    { { "nightmode",
                        QJsonObject {
                            { "rules",
                              QJsonArray { kTwoRules[0],
                                           with(kTwoRules[1].toObject(),
                                                { { "misccolour", "preset1" } }) } } } } });
        // Rule 5 is past the two rules, so the edit goes to the cell (or to its night override in
        // the next row).
        QTest::newRow("rule past the list colours the day cell")
            << ruled << colour(FONT_COLOUR, "red", false, 5)
            << with(ruled, { { "fontcolour", "#ff0000" } });
        QTest::newRow("rule past the list colours the night override")
            << ruled << colour(FONT_COLOUR, "red", true, 5)
            << with(ruled, { { "nightmode", QJsonObject { { "fontcolour", "#ff0000" } } } });
        // Rule 0 is the number 7, not an object, so the edit falls to the cell's own misccolour
        // and the 7 is kept.
        QTest::newRow("rule that is no object colours the cell")
            << with(kCell, { { "rules", QJsonArray { 7 } } })
            << colour(MISC_COLOUR, "red", false, 0)
            << with(kCell, { { "rules", QJsonArray { 7 } }, { "misccolour", "#ff0000" } });
        QTest::newRow("negative cell index is the first cell")
            << kCell << colour(MISC_COLOUR, "red", false, -1, -3)
            << with(kCell, { { "misccolour", "#ff0000" } });
        // Cell 1 does not exist on the page, so nothing changes.
        QTest::newRow("cell the page lacks")
            << kCell << colour(FONT_COLOUR, "red", false, -1, 1) << kCell;
        QTest::newRow("preset reference") << kCell << preset(FONT_COLOUR, PRESET3, false, -1)
                                          << with(kCell, { { "fontcolour", "preset3" } });
        // A preset value outside the three known ones writes an empty text rather than skipping
        // the write.
        QTest::newRow("preset outside the three writes an empty text")
            << kCell << preset(FONT_COLOUR, colourPreset(3), false, -1)
            << with(kCell, { { "fontcolour", "" } });
        QTest::newRow("unknown colour kind writes nothing")
            << kCell << colour(cellColour(6), "red", false, -1) << kCell;
        // Writing one night colour also removes every night key equal to the day's, here type and
        // fontcolour. pos stays because 0 0 6 6 differs from the day's 0 0 12 12.
        QTest::newRow("a night write drops every override equal to the day")
            << with(kCell,
                    { { "type", "text" },
                      { "nightmode",
                        QJsonObject { { "type", "text" },
                                      { "pos", "0 0 6 6" },
                                      { "fontcolour", "#ffffff" } } } })
            << colour(HEADING_COLOUR, "red", true, -1)
            << with(kCell,
                    { { "type", "text" },
                      { "nightmode",
                        QJsonObject { { "pos", "0 0 6 6" }, { "headingcolour", "#ff0000" } } } });
    }
    // Besides the cell, checks that a cell edit leaves the page's own bordercolour alone.
    void cellColours()
    {
        QFETCH(QJsonObject, before);
        QFETCH(Edit, edit);
        QFETCH(QJsonObject, after);
        QJsonObject config = document(before, { { "bordercolour", "#7f7f7f" } });
        edit(config);
        QCOMPARE(cellOf(config), after);
        QCOMPARE(pageOf(config, 0)["bordercolour"].toString(), QStringLiteral("#7f7f7f"));
    }

    void ruleEdits_data()
    {
        QTest::addColumn<QJsonObject>("before");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QJsonObject>("after");

        // Each helper turns one ConfigHandler rule edit into an Edit on page 0, cell 0.
        const auto add = [](bool night) {
            return Edit([=](QJsonObject &c) { ConfigHandler::AddRule(c, 0, 0, night); });
        };
        const auto remove = [](int index, bool night) {
            return Edit([=](QJsonObject &c) { ConfigHandler::RemoveRule(c, 0, 0, index, night); });
        };
        const auto value = [](int index, double v, bool night) {
            return Edit(
                [=](QJsonObject &c) { ConfigHandler::SetRuleValue(c, 0, 0, index, v, night); });
        };
        const auto condition = [](int index, int cond, bool night) {
            return Edit([=](QJsonObject &c) {
                ConfigHandler::SetRuleCondition(c, 0, 0, index, Backend::Condition(cond), night);
            });
        };

        const QJsonObject presetCell = with(kCell, { { "fontcolour", "preset1" } });
        // Expected new rule: the cell's first channel, "eq", value 0, and the cell's four colour
        // texts as stored, so a preset reference stays a reference.
        const QJsonObject added { { "channelnumber", 65 },
                                  { "condition", "eq" },
                                  { "value", 0 },
                                  { "fontcolour", "preset1" },
                                  { "headingcolour", "#ffffff" },
                                  { "backgroundcolour", "#000000" },
                                  { "misccolour", "#ffffff" } };
        const QJsonObject oneRule = with(kCell, { { "rules", QJsonArray { kTwoRules[0] } } });
        const QJsonObject ruled = with(kCell, { { "rules", kTwoRules } });

        QTest::newRow("add a day rule in the cell's colours")
            << presetCell << add(false) << with(presetCell, { { "rules", QJsonArray { added } } });
        // With no channel and no colours, the new rule gets channel 0 and four empty colour texts.
        QTest::newRow("add a rule to a cell without channel or colours")
            << QJsonObject { { "pos", "0 0 12 12" } } << add(false)
            << QJsonObject { { "pos", "0 0 12 12" },
                             { "rules",
                               QJsonArray { QJsonObject { { "channelnumber", 0 },
                                                          { "condition", "eq" },
                                                          { "value", 0 },
                                                          { "fontcolour", "" },
                                                          { "headingcolour", "" },
                                                          { "backgroundcolour", "" },
                                                          { "misccolour", "" } } } } };
        // A night add first copies the day rules, then appends the new rule after them.
        QTest::newRow("add a night rule to a copy of the day rules")
            << with(presetCell, { { "rules", QJsonArray { kTwoRules[0] } } }) << add(true)
            << with(presetCell,
                    { { "rules", QJsonArray { kTwoRules[0] } },
                      { "nightmode",
                        QJsonObject { { "rules", QJsonArray { kTwoRules[0], added } } } } });
        QTest::newRow("remove a day rule")
            << ruled << remove(0, false)
            << with(kCell, { { "rules", QJsonArray { kTwoRules[1] } } });
        // Removing the only night rule leaves an explicit empty list. It differs from the day's
        // one rule, so it is kept rather than dropped.
        QTest::newRow("remove the only rule at night leaves no rules at night")
            << oneRule << remove(0, true)
            << with(oneRule, { { "nightmode", QJsonObject { { "rules", QJsonArray() } } } });
        QTest::newRow("day condition")
            << ruled << condition(1, Backend::LESS_THAN, false)
            << with(
                   kCell,
                   { { "rules",
                       QJsonArray { kTwoRules[0],
                                    with(kTwoRules[1].toObject(), { { "condition", "lt" } }) } } });
        QTest::newRow("night value edits the night rules")
            << with(oneRule, { { "nightmode", QJsonObject { { "rules", kTwoRules } } } })
            << value(1, 12.5, true)
            << with(oneRule,
                    { { "nightmode",
                        QJsonObject { { "rules",
                                        QJsonArray { kTwoRules[0],
                                                     with(kTwoRules[1].toObject(),
                                                          { { "value", 12.5 } }) } } } } });
        // Night rule 0 goes from 7 to 5 and so equals the day rules. The night rules are dropped,
        // but the unrelated night font override stays.
        QTest::newRow("night value back to the day rules drops the night rules")
            << with(oneRule,
                    { { "nightmode",
                        QJsonObject { { "fontcolour", "#ff0000" },
                                      { "rules", QJsonArray { rule(7, "#ff0000") } } } } })
            << value(0, 5, true)
            << with(oneRule, { { "nightmode", QJsonObject { { "fontcolour", "#ff0000" } } } });
        // A non-object rule is replaced by an object holding only the edited key, with no channel
        // or condition added.
        QTest::newRow("a rule that is no object becomes one")
            << with(kCell, { { "rules", QJsonArray { 7 } } }) << value(0, 2.5, false)
            << with(kCell, { { "rules", QJsonArray { QJsonObject { { "value", 2.5 } } } } });
        // Index 2 is past the two rules, so remove, value and condition edits change nothing. So
        // does a condition value outside the three known ones.
        QTest::newRow("remove past the end") << ruled << remove(2, false) << ruled;
        QTest::newRow("remove past the end at night") << ruled << remove(2, true) << ruled;
        QTest::newRow("value past the end") << ruled << value(2, 1, false) << ruled;
        QTest::newRow("negative rule") << ruled << value(-1, 1, false) << ruled;
        QTest::newRow("condition outside the three") << ruled << condition(0, 3, false) << ruled;
    }
    void ruleEdits()
    {
        QFETCH(QJsonObject, before);
        QFETCH(Edit, edit);
        QFETCH(QJsonObject, after);
        QJsonObject config = document(before);
        edit(config);
        QCOMPARE(cellOf(config), after);
    }

    void jsonEqual_data()
    {
        // Each row is one JSON array of the two values compared.
        QTest::addColumn<QByteArray>("pair");
        QTest::addColumn<bool>("equal");
        // The rows show comparison by value at every depth: key order is ignored, 1 equals 1.0,
        // true differs from 1, and a null entry differs from a missing one.
        QTest::newRow("equal arrays") << QByteArray(R"([[1, "a"], [1, "a"]])") << true;
        QTest::newRow("arrays of other lengths") << QByteArray(R"([[1, "a"], [1]])") << false;
        QTest::newRow("nested difference") << QByteArray(R"([[1, [2]], [1, [3]]])") << false;
        QTest::newRow("a key more") << QByteArray(R"([{"a": 1}, {"a": 1, "b": 2}])") << false;
        QTest::newRow("key order does not count")
            << QByteArray(R"([{"x": 1, "y": 2}, {"y": 2, "x": 1}])") << true;
        QTest::newRow("same keys, other value") << QByteArray(R"([{"a": 1}, {"a": 2}])") << false;
        QTest::newRow("number and text") << QByteArray(R"([1, "1"])") << false;
        QTest::newRow("integer and fraction") << QByteArray("[1, 1.0]") << true;
        QTest::newRow("text case") << QByteArray(R"(["A", "a"])") << false;
        QTest::newRow("true and 1") << QByteArray("[true, 1]") << false;
        QTest::newRow("two nulls") << QByteArray("[null, null]") << true;
        QTest::newRow("null entry and no entry") << QByteArray(R"([{"a": null}, {}])") << false;
    }
    void jsonEqual()
    {
        QFETCH(QByteArray, pair);
        QFETCH(bool, equal);
        // The size check catches a row whose text is not a two-entry JSON array.
        const QJsonArray values = QJsonDocument::fromJson(pair).array();
        QCOMPARE(values.size(), 2);
        QCOMPARE(ConfigHandler::jsonEqual(values[0], values[1]), equal);
        // Checked both ways round, so the comparison must be symmetric.
        QCOMPARE(ConfigHandler::jsonEqual(values[1], values[0]), equal);
    }

    // The border belongs to the page; a night border equal to the day one is none.
    void borderColour_data()
    {
        QTest::addColumn<QJsonObject>("pageBefore");
        QTest::addColumn<int>("page");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QJsonObject>("pageAfter");

        // Border edits go through DataStore, so they reach disk and can be read back with
        // readConfig.
        const auto colour = [](const char *name, bool night) {
            return Action([=](DataStore &store, int page, int cell) {
                store.SetColour(page, cell, BORDER_COLOUR, QColor(name), night, -1);
            });
        };
        const auto preset = [](colourPreset preset, bool night) {
            return Action([=](DataStore &store, int page, int cell) {
                store.SetColourToPreset(page, cell, BORDER_COLOUR, preset, night, -1);
            });
        };
        const QJsonObject grey { { "bordercolour", "#7f7f7f" } };
        const QJsonObject redAtNight
            = with(grey, { { "nightmode", QJsonObject { { "bordercolour", "#ff0000" } } } });
        const QJsonObject presetTwo { { "bordercolour", "preset2" } };

        QTest::newRow("day") << grey << 0 << colour("red", false)
                             << QJsonObject { { "bordercolour", "#ff0000" } };
        QTest::newRow("day preset") << grey << 0 << preset(PRESET2, false) << presetTwo;
        QTest::newRow("man-overboard page")
            << grey << -1 << colour("red", false) << QJsonObject { { "bordercolour", "#ff0000" } };
        QTest::newRow("night") << grey << 0 << colour("red", true) << redAtNight;
        // The night border is compared as a colour, not as text: #7F7F7F equals the day's #7f7f7f,
        // so the whole nightmode entry goes.
        QTest::newRow("night equal to the day")
            << redAtNight << 0 << colour("#7F7F7F", true) << grey;
        // Day "red" and night "#ff0000" are the same colour, so the night override is dropped.
        QTest::newRow("night named like the day")
            << with(redAtNight, { { "bordercolour", "red" } }) << 0 << colour("#ff0000", true)
            << QJsonObject { { "bordercolour", "red" } };
        // A preset reference is kept at night even when the day uses the same preset. A plain
        // colour equal to that preset's value is kept too (next row).
        QTest::newRow("night preset even when the day is that preset")
            << presetTwo << 0 << preset(PRESET2, true)
            << with(presetTwo, { { "nightmode", QJsonObject { { "bordercolour", "preset2" } } } });
        QTest::newRow("night colour never equals a day preset")
            << presetTwo << 0 << colour("#80ff80", true)
            << with(presetTwo, { { "nightmode", QJsonObject { { "bordercolour", "#80ff80" } } } });
        // Page 1 has no cells, so a border edit there leaves the page unchanged.
        QTest::newRow("page without cells") << grey << 1 << colour("red", false) << grey;
    }
    void borderColour()
    {
        QFETCH(QJsonObject, pageBefore);
        QFETCH(int, page);
        QFETCH(Action, action);
        QFETCH(QJsonObject, pageAfter);
        // The menu may still have a cell selected that this page lacks.
        for (int cell : { 0, -1, 7 }) {
            // Two pages and a man-overboard page, each carrying pageBefore. The page lacking cells
            // is index 1.
            QJsonObject config
                = StoreSandbox::minimalConfig({ with(StoreSandbox::page({ kCell }), pageBefore),
                                                with(StoreSandbox::page({}), pageBefore) },
                                              with(StoreSandbox::page({ kCell }), pageBefore));
            config["colours"] = QJsonObject { { "preset2", "#80ff80" } };
            start(config);

            action(*m_store, page, cell);
            // Only bordercolour and nightmode are compared, read from disk, so other page keys may
            // differ.
            const QJsonObject saved = pageOf(m_sandbox->readConfig(), page);
            QJsonObject border;
            for (const char *key : { "bordercolour", "nightmode" }) {
                if (saved.contains(key))
                    border.insert(key, saved[key]);
            }
            QCOMPARE(border, pageAfter);
            // Dropped at the end of each pass so that start() builds a fresh store over the next
            // config.
            m_store.reset();
        }
    }

    // The splash colour is expected to ignore the night flag and keep the other splashscreen keys.
    // SplashUpdate carries the resolved colour name.
    void screensaverColour()
    {
        QJsonObject config = document(kCell);
        config["splashscreen"]
            = QJsonObject { { "splashbackground", "#000000" }, { "powersavemode", false } };
        config["colours"] = QJsonObject { { "preset1", "#00ff00" } };
        start(config);
        QSignalSpy splash(m_store.get(), &DataStore::SplashUpdate);
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        const auto saved = [this] { return m_sandbox->readConfig()["splashscreen"].toObject(); };

        m_store->SetColour(0, 0, SPLASH_COLOUR, QColor("red"), true, -1);
        QCOMPARE(saved(),
                 (QJsonObject { { "splashbackground", "#ff0000" }, { "powersavemode", false } }));
        QCOMPARE(splash.last().at(0).toString(), QStringLiteral("#ff0000"));
        // A plain splash colour announces no cells, while the preset edit below is expected to
        // emit ConfigUpdate once.
        QCOMPARE(cells.count(), 0);

        m_store->SetColourToPreset(0, 0, SPLASH_COLOUR, PRESET1, false, -1);
        QCOMPARE(saved()["splashbackground"].toString(), QStringLiteral("preset1"));
        QCOMPARE(splash.last().at(0).toString(), QStringLiteral("#00ff00"));
        QCOMPARE(cells.count(), 1);

        // The reference stays; the preset takes the colour.
        m_store->SetColourPreset(0, 0, SPLASH_COLOUR, QColor("blue"), false, -1);
        QCOMPARE(saved()["splashbackground"].toString(), QStringLiteral("preset1"));
        QCOMPARE(m_sandbox->readConfig()["colours"].toObject()["preset1"].toString(),
                 QStringLiteral("#0000ff"));
        QCOMPARE(splash.last().at(0).toString(), QStringLiteral("#0000ff"));
    }

    // The colour picker's custom colour: a preset reference changes the preset.
    void customColour_data()
    {
        QTest::addColumn<QJsonObject>("before");
        QTest::addColumn<bool>("night");
        QTest::addColumn<QJsonObject>("after");
        QTest::addColumn<QString>("preset2");
        QTest::addColumn<QColor>("shown");

        const QJsonObject presetCell = with(kCell, { { "fontcolour", "preset2" } });
        const QJsonObject redAtNight
            = with(presetCell, { { "nightmode", QJsonObject { { "fontcolour", "#ff0000" } } } });

        QTest::newRow("cell colour referring to a preset")
            << presetCell << false << presetCell << "#0000ff" << QColor(Qt::blue);
        QTest::newRow("plain day colour")
            << kCell << false << with(kCell, { { "fontcolour", "#0000ff" } }) << "#80ff80"
            << QColor(Qt::blue);
        // At night the plain red override is replaced, so preset2 and the day colour it shows stay
        // #80ff80.
        QTest::newRow("plain night override over a day preset")
            << redAtNight << true
            << with(presetCell, { { "nightmode", QJsonObject { { "fontcolour", "#0000ff" } } } })
            << "#80ff80" << QColor("#80ff80");
        // With no night override, the night edit reads through to the day's preset reference and
        // changes preset2.
        QTest::newRow("night reading the day preset")
            << presetCell << true << presetCell << "#0000ff" << QColor(Qt::blue);
    }
    void customColour()
    {
        QFETCH(QJsonObject, before);
        QFETCH(bool, night);
        QFETCH(QJsonObject, after);
        QFETCH(QString, preset2);
        QFETCH(QColor, shown);
        QJsonObject config = document(before);
        config["colours"] = QJsonObject { { "preset2", "#80ff80" } };
        start(config);
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);

        m_store->SetColourPreset(0, 0, FONT_COLOUR, QColor(Qt::blue), night, -1);

        const QJsonObject saved = m_sandbox->readConfig();
        QCOMPARE(cellOf(saved), after);
        QCOMPARE(saved["colours"].toObject()["preset2"].toString(), preset2);
        // Shown by day: the day list carries the edit of a day colour or of a preset.
        QVERIFY(!cells.isEmpty());
        QCOMPARE(cells.last().at(0).value<QList<Backend::Cell>>().at(0).colourData, shown);
    }

    void clearNightMode()
    {
        // The night object holds a colour, a type and an empty rules list, so clearing it must
        // remove all three at once.
        const QJsonObject nightCell = with(kCell,
                                           { { "rules", QJsonArray { kTwoRules[0] } },
                                             { "nightmode",
                                               QJsonObject { { "fontcolour", "#ff0000" },
                                                             { "type", "bar" },
                                                             { "rules", QJsonArray() } } } });
        const QJsonObject nightBorder { { "bordercolour", "#00ff00" } };
        start(document(nightCell, { { "nightmode", nightBorder } }));

        // The cell's whole nightmode entry is removed, while the page's night border is kept.
        m_store->ClearNightMode(0, 0);

        const QJsonObject saved = m_sandbox->readConfig();
        QJsonObject day = nightCell;
        day.remove("nightmode");
        QCOMPARE(cellOf(saved), day);
        QCOMPARE(pageOf(saved, 0)["nightmode"].toObject(), nightBorder);
    }

    // Every edit is on disk when it returns and shows the page on screen, the edited
    // one or another; an edit of a cell that does not exist still saves and announces.
    void editsAreSavedAndAnnounced_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("colour") << Action([](DataStore &s, int page, int cell) {
            s.SetColour(page, cell, FONT_COLOUR, QColor(Qt::red), false, -1);
        });
        QTest::newRow("colour to a preset") << Action([](DataStore &s, int page, int cell) {
            s.SetColourToPreset(page, cell, BACKGROUND_COLOUR, PRESET1, true, 0);
        });
        QTest::newRow("custom colour") << Action([](DataStore &s, int page, int cell) {
            s.SetColourPreset(page, cell, MISC_COLOUR, QColor(Qt::red), false, -1);
        });
        QTest::newRow("add rule") << Action(
            [](DataStore &s, int page, int cell) { s.AddRule(page, cell, true); });
        QTest::newRow("remove rule")
            << Action([](DataStore &s, int page, int cell) { s.RemoveRule(page, cell, 0, false); });
        QTest::newRow("rule condition") << Action([](DataStore &s, int page, int cell) {
            s.SetRuleCondition(page, cell, 0, Backend::LESS_THAN, false);
        });
        QTest::newRow("rule value") << Action(
            [](DataStore &s, int page, int cell) { s.SetRuleValue(page, cell, 0, 3, true); });
        QTest::newRow("clear night mode")
            << Action([](DataStore &s, int page, int cell) { s.ClearNightMode(page, cell); });
    }
    void editsAreSavedAndAnnounced()
    {
        QFETCH(Action, action);
        // One rule and a night override give every action something to edit: rule 0 exists and the
        // night font differs from the day.
        const QJsonObject cell
            = with(kCell,
                   { { "rules", QJsonArray { kTwoRules[0] } },
                     { "nightmode", QJsonObject { { "fontcolour", "#ff0000" } } } });
        const auto page = [&](int channel) {
            return StoreSandbox::page({ with(cell, { { "channelnumber", channel } }) });
        };
        // Pages 0 and 1 show channels 100 and 101; the man-overboard page shows 212. Page 0 is the
        // one on screen.
        start(StoreSandbox::minimalConfig({ page(100), page(101) }, page(212)));

        // Page 1 cell 0 and the man-overboard cell exist and change. Cell 1 on page 1 and page 3
        // do not exist, so the config must stay the same.
        const struct
        {
            int page;
            int cell;
            bool changes;
        } targets[] = { { 1, 0, true }, { -1, 0, true }, { 1, 1, false }, { 3, 0, false } };
        for (const auto &target : targets) {
            const QJsonObject before = m_sandbox->readConfig();
            // The sandbox's sync count is captured first, so each target must raise it, even when
            // nothing changed.
            const int syncs = m_sandbox->sync.count;
            QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
            QSignalSpy mob(m_store.get(), &DataStore::MOBPageUpdate);

            action(*m_store, target.page, target.cell);

            const QJsonObject saved = m_sandbox->readConfig();
            // What is on disk must match the store's in-memory config.
            QCOMPARE(saved, m_store->GetConfig());
            QCOMPARE(saved != before, target.changes);
            QVERIFY(m_sandbox->sync.count > syncs);
            // A man-overboard edit is announced only through MOBPageUpdate, whose second argument
            // holds the cells; ConfigUpdate stays silent.
            if (target.page == -1) {
                QVERIFY(cells.isEmpty());
                QVERIFY(!mob.isEmpty());
                const auto shown = mob.last().at(1).value<QList<Backend::Cell>>();
                QCOMPARE(shown.at(0).channel.value(0).toInt(), 212);
            } else {
                QVERIFY(mob.isEmpty());
                QVERIFY(!cells.isEmpty());
                const auto shown = cells.last().at(0).value<QList<Backend::Cell>>();
                QCOMPARE(shown.at(0).channel.value(0).toInt(), 100); // the page on screen
            }
        }
    }

    // At night the announced cells are the night variant, with the edit in it.
    void nightEditShowsAtNight()
    {
        QJsonObject config = document(kCell);
        config["nightmodelevel"] = 0; // night at every lighting level
        start(config);
        QVERIFY(m_store->IsNightModeActive());
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);

        // Three night edits while night is active. The last ConfigUpdate must carry the night cell
        // with all of them, and the added rule takes the cell's channel, 65.
        m_store->SetColour(0, 0, BACKGROUND_COLOUR, QColor(Qt::darkRed), true, -1);
        m_store->AddRule(0, 0, true);
        m_store->SetRuleValue(0, 0, 0, 12.5, true);

        const auto shown = cells.last().at(0).value<QList<Backend::Cell>>().at(0);
        QCOMPARE(shown.colourBackground, QColor(Qt::darkRed));
        QCOMPARE(shown.rules.size(), 1);
        QCOMPARE(shown.rules.at(0).value, 12.5);
        QCOMPARE(shown.rules.at(0).channel, 65);
        QVERIFY(m_store->GetRules(0, 0, false).isEmpty()); // the day has none
    }

private:
    // Writes the config, then empty titles, then builds the store, so the store starts from both
    // files.
    void start(const QJsonObject &config)
    {
        m_sandbox->writeConfig(config);
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestColourEditing)
#include "tst_colourediting.moc"
