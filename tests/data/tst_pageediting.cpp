/*
 * Checks how DataStore adds, deletes, switches and edits pages, and how ConfigHandler writes cell
 * lists back into field definitions. Most tests write a configuration into a fresh StoreSandbox
 * through start(), build a new DataStore over it, drive the store, and then check three things:
 * the configuration saved in the sandbox, the page index kept in config.ini, and the ConfigUpdate,
 * PageChange and MOBPageUpdate signals caught by QSignalSpy. init() and cleanup() give each test
 * function and data row its own sandbox. The last two tests call ConfigHandler directly on a JSON
 * object, with no store.
 */
#include "data/ConfigHandler.h"
#include "data/DataStore.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one field definition from extra. channelnumber and pos are set last, so they overwrite
// those keys if extra already has them. The default pos is the rectangle that new pages get in
// addPage.
QJsonObject cell(int channel, const QString &pos = QStringLiteral("0 0 12 12"),
                 QJsonObject extra = {})
{
    // The channel is stored as a bare number here; the edit tests expect the store to write it
    // back as a one-element array.
    extra["channelnumber"] = channel;
    extra["pos"] = pos;
    return extra;
}

// Pages of one cell each, showing channels 100, 101, ...
QJsonObject pages(int count)
{
    // Page i shows channel 100 + i, so a channel number found in a signal identifies which page
    // the store announced.
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list << StoreSandbox::page({ cell(100 + i) });
    // The page showing channel 212 goes in as minimalConfig's second page;
    // editsOfTheManOverboardPage reaches that page as page -1.
    return StoreSandbox::minimalConfig(list, StoreSandbox::page({ cell(212) }));
}

// Returns -2 for an empty list, which differs from the -1 that new cells get as their channel.
// Otherwise it returns the first entry of the first cell's channel list as an int.
int firstChannel(const QList<Backend::Cell> &cells)
{
    return cells.isEmpty() ? -2 : cells.first().channel.value(0).toInt();
}

} // namespace

class TestPageEditing : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before every test function and every data row, so no state carries over
    // between rows.
    void init() { m_sandbox = std::make_unique<StoreSandbox>(); }
    void cleanup()
    {
        // The store is destroyed first, while the sandbox it was built over still exists.
        m_store.reset();
        m_sandbox.reset();
    }

    // The colours of a new page's cell follow the menu theme. Dark gives a black background with
    // white font, heading and misc colours, and light gives the reverse.
    void addPage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::newRow("dark theme") << true << "#000000"
                                    << "#ffffff";
        QTest::newRow("light theme") << false << "#ffffff"
                                     << "#000000";
    }
    void addPage()
    {
        QFETCH(bool, dark);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        // Three pages take indices 0 to 2, so the added page should become index 3. The theme is
        // set before AddPage because the new cell takes its colours from it.
        start(pages(3));
        m_store->SetMenuTheme(dark);
        // The spies are created after setup, so they count only what AddPage emits.
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        QSignalSpy shown(m_store.get(), &DataStore::PageChange);

        QVERIFY(m_store->AddPage());

        const QJsonObject config = m_sandbox->readConfig();
        QCOMPARE(config["numberofpages"].toInt(), 4);
        QCOMPARE(config["activepage"].toInt(), 3);
        // The expected page has one unassigned cell (channel -1) covering the rectangle 0 0 12 12,
        // and a grey border that is the same for both themes.
        const QJsonObject expected {
            { "pagenumber", 3 },
            { "numberoffields", 1 },
            { "bordercolour", "#7f7f7f" },
            { "fielddefinitions",
              QJsonArray { QJsonObject { { "channelnumber", -1 },
                                         { "pos", "0 0 12 12" },
                                         { "backgroundcolour", background },
                                         { "fontcolour", foreground },
                                         { "headingcolour", foreground },
                                         { "misccolour", foreground } } } },
        };
        QCOMPARE(config["pagedefinitions"].toArray()[3].toObject(), expected);
        QCOMPARE(m_store->GetActivePage(false), 3);
        // The new page also becomes the current page kept in config.ini.
        QCOMPARE(iniValue("Current Page").toInt(), 3);
        QCOMPARE(cells.count(), 1);
        // The single ConfigUpdate carries the new page's one cell, because adding a page also
        // shows it.
        QCOMPARE(cells.at(0).at(0).value<QList<Backend::Cell>>().size(), 1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toInt(), 3);
    }

    // Eight pages is the limit. AddPage refuses to add a ninth, and the stored file's bytes stay
    // as they were.
    void noMoreThanEightPages()
    {
        start(pages(8));
        const QByteArray before = m_sandbox->home.read(DataFiles::cConfig);
        QVERIFY(!m_store->AddPage());
        QCOMPARE(m_sandbox->home.read(DataFiles::cConfig), before);
    }

    // Columns: pages at start, page shown before the call, page deleted, expected return value,
    // numberofpages afterwards, active page afterwards, PageChange count, and the channel of the
    // first cell in the last ConfigUpdate. Example row "page before the shown one": five pages
    // (channels 100 to 104) with page 4 shown. Deleting page 2 leaves four pages, and page 1 is
    // expected to be active, showing channel 101, after one PageChange.
    void deletePage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("pageChanges");
        QTest::addColumn<int>("shownChannel");
        QTest::newRow("first page while shown") << 2 << 0 << 0 << true << 1 << 0 << 0 << 101;
        QTest::newRow("page before the shown one") << 5 << 4 << 2 << true << 4 << 1 << 1 << 101;
        // Deleting -1 still returns true, but the page count stays 3 and the view moves from page
        // 2 to page 0.
        QTest::newRow("man-overboard page") << 3 << 2 << -1 << true << 3 << 0 << 1 << 100;
        QTest::newRow("past the end") << 3 << 1 << 3 << true << 3 << 2 << 1 << 102;
        // The only page can't be deleted, and nothing is emitted.
        QTest::newRow("only page") << 1 << 0 << 0 << false << 1 << 0 << 0 << -2;
    }
    void deletePage()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(int, deleted);
        QFETCH(bool, result);
        QFETCH(int, remaining);
        QFETCH(int, active);
        QFETCH(int, pageChanges);
        QFETCH(int, shownChannel);
        start(pages(count));
        // The page is chosen before the spies exist, so its own PageChange isn't counted.
        m_store->SetActivePage(shown);
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        QSignalSpy changes(m_store.get(), &DataStore::PageChange);

        QCOMPARE(m_store->DeletePage(deleted), result);
        QCOMPARE(m_sandbox->readConfig()["numberofpages"].toInt(), remaining);
        QCOMPARE(m_store->GetActivePage(false), active);
        QCOMPARE(changes.count(), pageChanges);
        // Only a successful delete emits ConfigUpdate, so the last emission is read only in that
        // case.
        if (result)
            QCOMPARE(firstChannel(cells.last().at(0).value<QList<Backend::Cell>>()), shownChannel);
        else
            QCOMPARE(cells.count(), 0);
    }

    void switchingPages()
    {
        start(pages(4));
        QSignalSpy changes(m_store.get(), &DataStore::PageChange);
        m_store->SetActivePage(7); // past the pages: the first one
        // Index 7 falls back to page 0, which is already shown, so no PageChange is emitted.
        QCOMPARE(changes.count(), 0);
        m_store->SetActivePage(3);
        QCOMPARE(changes.count(), 1);
        const QByteArray before = m_sandbox->home.read(DataFiles::cConfig);
        // Choosing the page that is already shown neither emits PageChange nor changes the saved
        // file.
        m_store->SetActivePage(3);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_sandbox->home.read(DataFiles::cConfig), before);

        // Next wraps from the last page (3) to page 0.
        m_store->SetNextActivePage();
        QCOMPARE(m_store->GetActivePage(false), 0);
        QCOMPARE(changes.last().at(0).toInt(), 0);
        m_store->SetNextActivePage();
        QCOMPARE(m_store->GetActivePage(false), 1);

        m_store.reset();
        m_store = std::make_unique<DataStore>();
        QCOMPARE(m_store->GetActivePage(false), 1); // from config.ini
    }

    // With a single page, both next and previous land on the page already shown, so neither emits.
    void singlePageStays()
    {
        start(pages(1));
        QSignalSpy changes(m_store.get(), &DataStore::PageChange);
        m_store->SetNextActivePage();
        m_store->SetPreviousActivePage();
        QCOMPARE(changes.count(), 0);
    }

    // The step back mirrors the step forward: from the first page to the last.
    void previousPage()
    {
        start(pages(3));
        QSignalSpy changes(m_store.get(), &DataStore::PageChange);
        QList<int> shown;
        // Traced from page 0 of three: previous gives 2, then 1, then 0, then wraps to 2 again.
        // Each of the four steps emits, and the saved activepage follows the last one.
        for (int step = 0; step < 4; ++step) {
            m_store->SetPreviousActivePage();
            shown << m_store->GetActivePage(false);
        }
        QCOMPARE(shown, QList<int>({ 2, 1, 0, 2 }));
        QCOMPARE(changes.count(), 4);
        QCOMPARE(m_sandbox->readConfig()["activepage"].toInt(), 2);
    }

    // GetActivePage(true) reports -1 while the man-overboard page is shown. GetActivePage(false)
    // still gives the stored page.
    void activePageInRange()
    {
        start(pages(4));
        m_store->SetActivePage(3);
        QCOMPARE(m_store->GetActivePage(true), 3);
        m_store->SetShowMOB(true);
        QCOMPARE(m_store->GetActivePage(true), -1);
        QCOMPARE(m_store->GetActivePage(false), 3);
        // A configuration with fewer pages brings the stored page back to the first.
        QJsonObject config = m_store->GetConfig();
        config["numberofpages"] = 2;
        // Page 3 is stored but only two pages remain after the update, so the expected page is 0.
        m_store->UpdateConfig(QJsonDocument(config));
        QCOMPARE(m_store->GetActivePage(false), 0);
    }

    // SetChannel writes channel 42 as a one-element array into the field and into every object
    // rule: rule 0 had channel 5, and rule 1 had none. The bare number 7 in the rules list is left
    // as it is. The night rules get 42 too, but the nightmode object's own channelnumber 9 and the
    // field type are kept.
    void channelOfCellAndItsRules()
    {
        const QJsonArray rules { QJsonObject { { "channelnumber", 5 } },
                                 QJsonObject { { "value", 2 } }, 7 };
        start(StoreSandbox::minimalConfig({ StoreSandbox::page(
            { cell(65, "0 0 12 12",
                   { { "type", "bar" },
                     { "rules", rules },
                     { "nightmode",
                       QJsonObject {
                           { "channelnumber", 9 },
                           { "rules", QJsonArray { QJsonObject { { "value", 1 } } } } } } }) }) }));
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        m_store->SetChannel(0, 0, 42);

        const QJsonObject field = saved()["pagedefinitions"][0]["fielddefinitions"][0].toObject();
        QCOMPARE(field["channelnumber"].toArray(), QJsonArray { 42 });
        QCOMPARE(field["type"].toString(), QStringLiteral("bar"));
        QCOMPARE(field["rules"][0]["channelnumber"].toArray(), QJsonArray { 42 });
        QCOMPARE(field["rules"][1]["channelnumber"].toArray(), QJsonArray { 42 });
        QCOMPARE(field["rules"][2].toInt(), 7);
        QCOMPARE(field["nightmode"]["rules"][0]["channelnumber"].toArray(), QJsonArray { 42 });
        QCOMPARE(field["nightmode"]["channelnumber"].toInt(), 9);
        QCOMPARE(cells.count(), 1);
        QCOMPARE(firstChannel(cells.at(0).at(0).value<QList<Backend::Cell>>()), 42);
    }

    // Edits to page -1 change "mobpage" and emit MOBPageUpdate, once per edit, instead of
    // ConfigUpdate. The cell list is that signal's second argument.
    void editsOfTheManOverboardPage()
    {
        start(pages(2));
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        QSignalSpy mob(m_store.get(), &DataStore::MOBPageUpdate);
        m_store->SetCellType(-1, 0, Backend::GRAPH);
        m_store->SetGraphPeriod(-1, 0, PERIOD_WEEK);
        QCOMPARE(saved()["mobpage"]["fielddefinitions"][0]["type"].toString(),
                 QStringLiteral("graph"));
        QCOMPARE(m_store->GetGraphPeriod(-1, 0), PERIOD_WEEK);
        QCOMPARE(cells.count(), 0);
        QCOMPARE(mob.count(), 2);
        QCOMPARE(mob.last().at(1).value<QList<Backend::Cell>>().first().type, Backend::GRAPH);
    }

    // Editing page 1 while page 0 is shown still emits ConfigUpdate for each edit, but each one
    // carries page 0's cells (channel 100). The stored values can be read back through the
    // getters.
    void editOfAnotherPageAnnouncesTheShownOne()
    {
        start(pages(2));
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        m_store->SetBarMax(1, 0, 2000);
        m_store->SetBarMin(1, 0, -20);
        QCOMPARE(m_store->GetBarMax(1, 0), 2000.0);
        QCOMPARE(m_store->GetBarMin(1, 0), -20.0);
        QCOMPARE(cells.count(), 2);
        QCOMPARE(firstChannel(cells.last().at(0).value<QList<Backend::Cell>>()), 100);
    }

    // Cell 1 on page 0 and page 5 do not exist. The saved content stays equal, yet each call still
    // counts one sync in the sandbox and emits one ConfigUpdate.
    void editOfNoCellStillSavesAndAnnounces()
    {
        start(pages(2));
        const QJsonObject before = m_sandbox->readConfig();
        QSignalSpy cells(m_store.get(), &DataStore::ConfigUpdate);
        const int syncs = m_sandbox->sync.count;
        m_store->SetCellType(0, 1, Backend::BAR);
        m_store->SetChannel(5, 0, 9);
        QCOMPARE(m_sandbox->readConfig(), before);
        QCOMPARE(m_sandbox->sync.count, syncs + 2);
        QCOMPARE(cells.count(), 2);
    }

    // Writing cell lists back keeps at night only what differs from the day.
    void fieldsFromCells()
    {
        // The text cell names its font colour by the preset key and carries analoguetype and max.
        // The bar cell has both limits.
        QJsonObject config = StoreSandbox::minimalConfig({ StoreSandbox::page(
            { cell(65, "0 0 12 6",
                   { { "fontcolour", "preset2" }, { "analoguetype", "spd" }, { "max", 5 } }),
              cell(66, "0 6 12 6", { { "type", "bar" }, { "max", 10 }, { "min", 1 } }) }) });
        // Maps the preset name to a colour, so the text cell's font colour is expected to come
        // back as that resolved hex value.
        config["colours"] = QJsonObject { { "preset2", "#80ff80" } };
        QList<Backend::Cell> day = ConfigHandler::GetCellDefinitions(config, 0);
        // Day and night lists differ only in cell 1. The night rule also sets a misc colour, and
        // the night cell has a red data colour.
        QList<Backend::Cell> night = day;
        Backend::Rule rule;
        rule.channel = 65;
        day[1].rules = { rule };
        rule.colourMisc = QColor(Qt::red);
        night[1].rules = { rule };
        night[1].colourData = QColor(Qt::red);

        ConfigHandler::SetFields(config, 0, day, night);
        const QJsonArray fields
            = QJsonValue(config)["pagedefinitions"][0]["fielddefinitions"].toArray();
        const QJsonObject text = fields[0].toObject();
        // The text cell is written with its resolved colour, type "text" and an array channel.
        // Keys that a text cell doesn't use, such as analoguetype and max, are not written, and
        // there is no nightmode because its night copy equals the day one.
        QCOMPARE(text["fontcolour"].toString(), QStringLiteral("#80ff80"));
        QCOMPARE(text["type"].toString(), QStringLiteral("text"));
        QCOMPARE(text["channelnumber"].toArray(), QJsonArray { 65 });
        QVERIFY(!text.contains("analoguetype"));
        QVERIFY(!text.contains("max") && !text.contains("graphtype")
                && !text.contains("nightmode"));
        QCOMPARE(text["rules"].toArray(), QJsonArray());

        const QJsonObject bar = fields[1].toObject();
        QCOMPARE(bar["max"].toDouble(), 10.0);
        QCOMPARE(bar["min"].toDouble(), 1.0);
        // A default Rule, with only the channel set, is written out in full: condition eq, value
        // 0, white background and black for the other colours.
        QCOMPARE(bar["rules"][0].toObject(),
                 (QJsonObject { { "channelnumber", 65 },
                                { "condition", "eq" },
                                { "value", 0 },
                                { "backgroundcolour", "#ffffff" },
                                { "misccolour", "#000000" },
                                { "headingcolour", "#000000" },
                                { "fontcolour", "#000000" } }));
        // Only the keys that differ from the day are kept at night. QJsonObject::keys() returns
        // them sorted, hence this order.
        QCOMPARE(bar["nightmode"].toObject().keys(), (QStringList { "fontcolour", "rules" }));
        QCOMPARE(bar["nightmode"]["rules"][0]["misccolour"].toString(), QStringLiteral("#ff0000"));
        // numberoffields is set from the list's size.
        QCOMPARE(QJsonValue(config)["pagedefinitions"][0]["numberoffields"].toInt(), 2);
    }

    // A bar that has only max keeps max, gains no min, and gets no nightmode when the day and
    // night lists are the same.
    void barWithoutLimitsStaysWithout()
    {
        QJsonObject config = StoreSandbox::minimalConfig({ StoreSandbox::page(
            { cell(66, "0 0 12 12", { { "type", "bar" }, { "max", 10 } }) }) });
        const QList<Backend::Cell> cells = ConfigHandler::GetCellDefinitions(config, 0);
        ConfigHandler::SetFields(config, 0, cells, cells);
        const QJsonObject bar
            = QJsonValue(config)["pagedefinitions"][0]["fielddefinitions"][0].toObject();
        QCOMPARE(bar["max"].toDouble(), 10.0);
        QVERIFY(!bar.contains("min"));
        QVERIFY(!bar.contains("nightmode"));
    }

private:
    // Writes the configuration and an empty titles list before constructing the store, so the new
    // DataStore finds both when it is built.
    void start(const QJsonObject &config)
    {
        m_sandbox->writeConfig(config);
        m_sandbox->writeTitles({});
        m_store = std::make_unique<DataStore>();
    }

    // Wraps the saved configuration in a QJsonValue so that tests can chain [] lookups through
    // nested objects and arrays.
    QJsonValue saved() const { return QJsonValue(m_sandbox->readConfig()); }

    // Reads config.ini from the sandbox home each time, so it sees what the store last saved.
    QVariant iniValue(const QString &key) const
    {
        return QSettings(m_sandbox->home.file("config.ini"), QSettings::IniFormat).value(key);
    }

    std::unique_ptr<StoreSandbox> m_sandbox;
    std::unique_ptr<DataStore> m_store;
};

QTEST_GUILESS_MAIN(TestPageEditing)
#include "tst_pageediting.moc"
