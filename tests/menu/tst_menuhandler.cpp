// The menu controller behind the real state machine, driven by key presses on fake
// timers: walking the tree, the signals and model hand-over of each page type, editing
// rows, the time-out, and the cell lists of each cell type.

#include "tests/support/MenuDriver.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A page for one test, with its own rows, placed as the first entry of "Main Menu".
struct TestPage
{
    explicit TestPage(int type = EditPage, bool noTimeout = false)
    {
        page->title = QStringLiteral("Test Page");
        page->type = type;
        page->items = &rows;
        page->data = &data;
        page->index = &zero;
        page->noTimeout = noTimeout;
    }

    MenuRows rows;
    MenuDataRows data;
    MenuPagePtr page = MenuPagePtr::create();
    ScopedMenuPage placed { MenuInterface::mainMenu, 0, page };
};

// The entries of the timeline from the first one equal to `from` on.
QStringList after(const QStringList &timeline, const QString &from)
{
    const qsizetype at = timeline.indexOf(from);
    return at < 0 ? QStringList() : timeline.mid(at);
}

QJsonObject pageOfType(const QString &type)
{
    const QJsonObject cell { { "channelnumber", 100 }, { "pos", "0 0 12 12" }, { "type", type } };
    return StoreSandbox::minimalConfig({ StoreSandbox::page({ cell }) },
                                       StoreSandbox::page({ cell }));
}

} // namespace

class TestMenuHandler : public QObject
{
    Q_OBJECT

private slots:
    void enteringShowsTheMainMenu()
    {
        MenuDriver menu;
        menu.press("M");
        QCOMPARE(menu.state(), Backend::MENU);
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.entries(),
                 QStringList({ "MOB", "Timer", "Page", "This Display", "System", "Event Logs" }));
        QCOMPARE(menu.menuIndex(), 0);
        // A list: its index first, then its model.
        QVERIFY(menu.timeline.indexOf("menuModel Main Menu") > menu.timeline.indexOf("state MENU"));
        QVERIFY(menu.timeline.contains("startMenuTimeout"));
    }

    void walkingListsKeepsTheRowsOnTheWayBack()
    {
        MenuDriver menu;
        menu.press("M D D D M");
        QCOMPARE(menu.title(), QStringLiteral("This Display"));
        QCOMPARE(menu.menuIndex(), 0);
        QCOMPARE(menu.entries().size(), 8);
        menu.press("U");
        QCOMPARE(menu.menuIndex(), 7); // up from the top wraps to the bottom
        menu.press("D");
        QCOMPARE(menu.menuIndex(), 0);
        menu.press("P");
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.menuIndex(), 3);
        menu.press("P");
        QCOMPARE(menu.state(), Backend::DATA);
    }

    // Each page type asks the state machine for its own screen; a page is handed over
    // model first, index last.
    void openingAPageOfEachType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<Backend::State>("state");
        QTest::addColumn<QString>("model");
        QTest::newRow("edit") << int(EditPage) << "enterEditMenu" << Backend::MENU_EDIT
                              << "menuEditModel";
        QTest::newRow("layout") << int(LayoutPage) << "enterPreviewMenu"
                                << Backend::MENU_CELL_PREVIEW << "menuEditModel";
        QTest::newRow("channel select") << int(ChannelSelectPage) << "enterSubSelectMenu"
                                        << Backend::MENU_SUBSELECT << "menuEditModel";
        QTest::newRow("event logs")
            << int(EventLogPage) << "enterEventLogs" << Backend::MENU_EVENTLOGS << "menuEditModel";
        QTest::newRow("colour") << int(TitleColour) << "enterColourMenu" << Backend::MENU_COLOUR
                                << "menuColourModel";
    }
    void openingAPageOfEachType()
    {
        QFETCH(int, type);
        QFETCH(QString, signal);
        QFETCH(Backend::State, state);
        QFETCH(QString, model);
        TestPage test(type);
        int current = 0;
        test.rows << dropdownRow("Row", { "a", "b" }, &current);
        MenuDriver menu;
        menu.press("M D");
        menu.press("U"); // back on row 0, the test page
        menu.timeline.clear();
        menu.press("M");
        QCOMPARE(menu.state(), state);
        QStringList expected { signal };
        if (model == QLatin1String("menuColourModel"))
            expected << "preset1";
        expected << model + " Test Page";
        QStringList seen;
        for (const QString &entry : std::as_const(menu.timeline)) {
            if (entry == signal || entry == "preset1" || entry.startsWith(model))
                seen << entry;
        }
        QCOMPARE(seen, expected);
        const QStringList rest = after(menu.timeline, "menuDataModel 0");
        QVERIFY(rest.indexOf(expected.last()) > 0);
        QCOMPARE(menu.menuIndex(), 0);
        QVERIFY(after(rest, expected.last()).contains("startMenuTimeout"));
    }

    void aPageWithoutRowsOpensWithNothingHighlighted()
    {
        MenuDriver menu;
        menu.press("M D D D M D D D D D M"); // This Display, Statistics
        QCOMPARE(menu.state(), Backend::MENU_EDIT);
        QCOMPARE(menu.title(), QStringLiteral("Statistics"));
        QCOMPARE(menu.menuIndex(), -1);
        menu.press("M"); // no row to open
        QCOMPARE(menu.state(), Backend::MENU_EDIT);
        QCOMPARE(menu.openDropdown(), -1);
    }

    // "Statistics" stops the time-out; keys on it do not restart it; leaving it does.
    void noTimeoutPages()
    {
        MenuDriver menu;
        menu.press("M D D D M D D D D D M");
        QVERIFY(menu.timeline.contains("stopMenuTimeout"));
        QVERIFY(!after(menu.timeline, "stopMenuTimeout").contains("startMenuTimeout"));
        menu.timeline.clear();
        menu.press("D +70000");
        QVERIFY(!menu.timeline.contains("startMenuTimeout"));
        QCOMPARE(menu.state(), Backend::MENU_EDIT);
        menu.press("P");
        QCOMPARE(menu.state(), Backend::MENU);
        QCOMPARE(menu.menuIndex(), 5);
        menu.press("+59999");
        QCOMPARE(menu.state(), Backend::MENU);
        menu.press("+1");
        QCOMPARE(menu.state(), Backend::DATA);
    }

    // The data rows refresh every 500 ms while a page is open, and stop once the menu
    // is left by any road.
    void dataRowsRefreshUntilTheMenuIsLeft_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("page key") << "P P";
        QTest::newRow("time-out") << "+60000";
    }
    void dataRowsRefreshUntilTheMenuIsLeft()
    {
        QFETCH(QString, leave);
        TestPage test;
        int ticks = 0;
        auto row = QSharedPointer<MenuPageDataItem>::create();
        row->label = QStringLiteral("Ticks");
        row->value
            = [&ticks](DataStore *, MenuHandler *, Backend *) { return QString::number(++ticks); };
        test.data << row;
        MenuDriver menu;
        menu.press("M M");
        QCOMPARE(ticks, 1);
        menu.press("+1000");
        QCOMPARE(ticks, 3);
        menu.press(leave);
        QCOMPARE(menu.state(), Backend::DATA);
        const int left = ticks;
        menu.press("+5000");
        QCOMPARE(ticks, left);
    }

    void dropdownEditing()
    {
        TestPage test;
        int current = 1;
        MenuDriver menu;
        test.rows << dropdownRow("Choice", { "a", "b", "c" }, &current, &menu.timeline);
        menu.press("M M");
        menu.timeline.clear();

        // Opening highlights the current option and previews it once.
        menu.press("M");
        QCOMPARE(menu.openDropdown(), 0);
        QCOMPARE(menu.menuIndex(), 1);
        QCOMPARE(menu.timeline.count("feedback 1"), 1);
        QVERIFY(menu.timeline.indexOf("Dropdown") < menu.timeline.indexOf("feedback 1"));

        menu.press("D D");
        QCOMPARE(menu.menuIndex(), 0); // wrapped
        QVERIFY(menu.timeline.contains("feedback 0"));
        menu.press("U");
        QCOMPARE(menu.menuIndex(), 2);

        // The page key closes without choosing.
        menu.press("P");
        QCOMPARE(menu.openDropdown(), -1);
        QCOMPARE(current, 1);
        QVERIFY(!menu.timeline.join(' ').contains("select"));
        QCOMPARE(menu.menuIndex(), 0);

        // The menu key chooses and closes; the row shows the choice.
        menu.press("M D M");
        QCOMPARE(current, 2);
        QCOMPARE(menu.openDropdown(), -1);
        QCOMPARE(menu.rows().first().value("active").toInt(), 2);
        QCOMPARE(menu.state(), Backend::MENU_EDIT);
    }

    // A dropdown whose current option lies outside its list opens with no highlight,
    // runs no preview, and the menu key chooses nothing.
    void dropdownOpenedOutsideItsOptions()
    {
        TestPage test;
        int current = 7;
        MenuDriver menu;
        test.rows << dropdownRow("Choice", { "a", "b" }, &current, &menu.timeline);
        menu.press("M M");
        menu.timeline.clear();
        menu.press("M");
        QCOMPARE(menu.menuIndex(), -1);
        QVERIFY(!menu.timeline.join(' ').contains("feedback"));
        menu.press("M");
        QVERIFY(!menu.timeline.join(' ').contains("select"));
        QCOMPARE(current, 7);
        QCOMPARE(menu.openDropdown(), -1);
    }

    void numberEditing()
    {
        TestPage test;
        int value = 125; // 12.5
        MenuDriver menu;
        test.rows << numericRow("Number", 3, 1, &value, &menu.timeline);
        menu.press("M M");
        QCOMPARE(menu.rows().first().value("type").toString(), QStringLiteral("numeric"));
        QCOMPARE(menu.rows().first().value("tens").toInt(), 3);

        menu.press("M"); // the units digit is highlighted
        QCOMPARE(menu.menuIndex(), 2);
        menu.press("D"); // one to the right: the decimal
        QCOMPARE(menu.menuIndex(), 3);
        menu.press("D");
        QCOMPARE(menu.menuIndex(), 0);
        menu.press("U");
        QCOMPARE(menu.menuIndex(), 3);

        menu.press("M"); // the decimal digit opens on the whole value
        QCOMPARE(menu.digit(), 3);
        QCOMPARE(menu.menuIndex(), 125);
        menu.press("U U D U");
        QCOMPARE(menu.menuIndex(), 127);
        menu.press("P"); // the page key stores too, and the row stays open
        QCOMPARE(value, 127);
        QCOMPARE(menu.digit(), -1);
        QCOMPARE(menu.menuIndex(), 3);
        QCOMPARE(menu.openDropdown(), 0);

        // A second digit starts from the value just stored.
        menu.press("U U M U M"); // the tens digit: a place of 10.0
        QCOMPARE(value, 227);
        menu.press("P");
        QCOMPARE(menu.openDropdown(), -1);
        QCOMPARE(menu.rows().first().value("active").toInt(), 227);
        menu.press("P");
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.menuIndex(), 0);
    }

    // A time-out while a digit is open leaves nothing of the row behind, and the next
    // visit starts clean.
    void timeoutWithARowOpen_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("dropdown") << "M M D M";
        QTest::newRow("digit") << "M M M M";
    }
    void timeoutWithARowOpen()
    {
        QFETCH(QString, open);
        TestPage test;
        int current = 0;
        int value = 5;
        test.rows << numericRow("Number", 2, 0, &value)
                  << dropdownRow("Choice", { "a", "b" }, &current);
        MenuDriver menu;
        menu.press(open);
        QVERIFY(menu.openDropdown() >= 0);
        menu.press("+60000");
        QCOMPARE(menu.state(), Backend::DATA);
        QCOMPARE(menu.openDropdown(), -1);
        QCOMPARE(menu.digit(), -1);
        QCOMPARE(menu.menu->getCurrentPage(), MenuPagePtr());
        QCOMPARE(menu.menu->getParentPage(), MenuPagePtr());
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.menuIndex(), 0);
        QCOMPARE(value, 5);
    }

    void pageLinksOpenAPageAndComeBackToTheirRow()
    {
        TestPage test;
        auto inner = MenuPagePtr::create();
        inner->title = QStringLiteral("Inner");
        inner->type = EditPage;
        inner->items = &EmptyEntry;
        inner->data = &EmptyDataEntry;
        auto link = QSharedPointer<MenuPageItemPage>::create();
        link->label = QStringLiteral("More");
        link->kind = RowPage;
        link->page = inner;
        link->Current
            = [](DataStore *, Backend *, MenuHandler *) { return QStringLiteral("3 rules"); };
        int current = 0;
        test.rows << dropdownRow("A", { "a" }, &current) << link;
        MenuDriver menu;
        menu.press("M M D");
        const QVariantMap published = menu.rows().at(1);
        QCOMPARE(published.value("type").toString(), QStringLiteral("dropdown"));
        QCOMPARE(published.value("options").toList(), QVariantList({ QStringLiteral("3 rules") }));
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Inner"));
        QCOMPARE(menu.menu->getParentPage(), test.page);
        QCOMPARE(menu.openDropdown(), -1);
        menu.press("P");
        QCOMPARE(menu.title(), QStringLiteral("Test Page"));
        QCOMPARE(menu.menuIndex(), 1);
        menu.press("P");
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.menuIndex(), 0);
    }

    // The cell-edit list follows the chosen cell's type.
    void editCellEntriesForEachCellType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("nightEntries");
        const QStringList plain { "Data Channel",      "Type",       "Title Colour", "Data Colour",
                                  "Background Colour", "Night Mode", "Rules" };
        const QStringList night { "Title Colour", "Data Colour", "Background Colour", "Rules",
                                  "Clear Night Mode" };
        const auto with = [](QStringList list, int at, const char *title) {
            list.insert(at, QString::fromLatin1(title));
            return list;
        };
        QTest::newRow("text") << "text" << plain << night;
        QTest::newRow("analogue") << "analogue" << with(plain, 4, "Pointer Colour")
                                  << with(night, 2, "Pointer Colour");
        QTest::newRow("graph") << "graph" << with(plain, 4, "Axis Markers Colour")
                               << with(night, 2, "Axis Markers Colour");
        QTest::newRow("bar") << "bar" << with(plain, 4, "Bar Border Colour")
                             << with(night, 2, "Bar Border Colour");
    }
    void editCellEntriesForEachCellType()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, nightEntries);
        MenuDriver menu(pageOfType(type));
        menu.press("U M"); // choose the cell, edit it
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell"));
        QCOMPARE(menu.entries(), entries);
        menu.press("U U"); // "Rules", then "Night Mode"
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell Night Mode"));
        QCOMPARE(menu.entries(), nightEntries);
        QVERIFY(nightmode);
        menu.press("P");
        QVERIFY(!nightmode);
        QCOMPARE(menu.entries(), entries);
    }

    void borderColourNightEndsNightEditingOnItsWayOut()
    {
        MenuDriver menu;
        menu.press("M D D M D D D D M");
        QCOMPARE(menu.title(), QStringLiteral("Border Colour - Night"));
        QCOMPARE(menu.state(), Backend::MENU_COLOUR);
        QVERIFY(nightmode);
        dropdownOveride = 3;
        menu.press("P");
        QVERIFY(!nightmode);
        QCOMPARE(dropdownOveride, -1);
        QCOMPARE(menu.menuIndex(), 4);
    }

    void loadingEntryOfRemoteDisplaysIsInert()
    {
        MenuDriver menu;
        menu.press("M U U M M");
        QCOMPARE(menu.title(), QStringLiteral("Remote Displays"));
        QCOMPARE(menu.entries(), QStringList({ "Loading..." }));
        menu.timeline.clear();
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Remote Displays"));
        QCOMPARE(menu.timeline, QStringList({ "startMenuTimeout" }));
    }

    // Random keys over a page of every row kind: no stray index, and the page key always
    // finds its way out in as many steps as the tree is deep.
    void randomKeysKeepTheStacksBalanced_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : { 1u, 7u, 42u, 2024u, 90210u })
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomKeysKeepTheStacksBalanced()
    {
        QFETCH(quint32, seed);
        TestPage test;
        auto inner = MenuPagePtr::create();
        inner->title = QStringLiteral("Inner");
        inner->type = EditPage;
        inner->items = &test.rows; // a page that links to itself: deep page stacks
        inner->data = &EmptyDataEntry;
        auto link = QSharedPointer<MenuPageItemPage>::create();
        link->kind = RowPage;
        link->page = inner;
        int current = 0;
        int value = 0;
        test.rows << dropdownRow("Choice", { "a", "b", "c" }, &current)
                  << numericRow("Number", 2, 1, &value) << link << EmptyDropdown;
        MenuDriver menu;
        QRandomGenerator random(seed);
        const QStringList keys { "P", "U", "D", "M", "M", "D" };
        for (int press = 0; press < 400; ++press) {
            menu.press(keys.at(random.bounded(int(keys.size()))));
            if (menu.state() == Backend::MENU)
                QVERIFY(menu.menuIndex() >= 0 && menu.menuIndex() < menu.entries().size());
            QVERIFY(menu.openDropdown() < int(test.rows.size()));
        }
        for (int back = 0; back < 500 && menu.state() != Backend::DATA; ++back)
            menu.press("P");
        QCOMPARE(menu.state(), Backend::DATA);
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.menuIndex(), 0);
        QCOMPARE(menu.menu->getParentPage(), MenuPagePtr());
    }
};

QTEST_GUILESS_MAIN(TestMenuHandler)
#include "tst_menuhandler.moc"
