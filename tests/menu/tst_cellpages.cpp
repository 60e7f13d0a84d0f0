// The page and cell pages of the menu, driven by key presses through the real menu
// controller and state machine over a real store in a sandbox: layouts, adding and
// deleting pages, channel choice, cell type, colour rules, night mode and context
// switching.

#include "data/SharedTables.h"
#include "menu/CellPages.h"
#include "menu/PageLayoutTable.h"
#include "tests/support/MenuDriver.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>

namespace {

// Main Menu > Page > its rows.
const QString kAddPage = QStringLiteral("M D D M M");
// The same path as kAddPage with one more "D" before the last "M", so Delete Page is the row just
// below Add Page in the Page menu.
const QString kDeletePage = QStringLiteral("M D D M D M");
// One "D" further again: Page Layout is the row below Delete Page, which is why the three
// constants differ only in their run of "D" presses.
const QString kPageLayout = QStringLiteral("M D D M D D M");
// This Display > Context Switching.
const QString kContext = QStringLiteral("M D D D M D D D M");
// The chosen cell (the first, "U"), then a row of "Edit Cell".
const QString kEditCell = QStringLiteral("U M");

// The position is "x y w h" on the 12-by-12 grid that squaresOf reads, so "0 0 12 12" fills a
// whole page; the type defaults to text, and the tests pass "graph" or "bar" where the type pages
// need it.
QJsonObject cell(int channel, const QString &pos, const QString &type = QStringLiteral("text"))
{
    return { { "channelnumber", channel }, { "pos", pos }, { "type", type } };
}

// A configuration with a single page of the given cells; minimalConfig also takes a separate
// one-cell page on channel 212 as its second argument.
QJsonObject onePage(const QJsonArray &cells)
{
    return StoreSandbox::minimalConfig({ StoreSandbox::page(cells) },
                                       StoreSandbox::page({ cell(212, "0 0 12 12") }));
}

// Each page holds one full-grid cell on channel 100 + its index, so page 0 shows 100. Later tests
// check GetChannel(0, 0) is still 100 to prove a choice made elsewhere left the cells alone.
QJsonObject pages(int count)
{
    QJsonArray all;
    for (int i = 0; i < count; ++i)
        all << StoreSandbox::page({ cell(100 + i, "0 0 12 12") });
    return StoreSandbox::minimalConfig(all, StoreSandbox::page({ cell(212, "0 0 12 12") }));
}

// The built-in titles and groups, in place of the rig's empty ones.
void loadDefaultTitles(MenuDriver &menu)
{
    // QVERIFY in a void helper returns only from the helper on failure, so the calling test goes
    // on running; the failure is still recorded.
    QVERIFY(menu.store->LoadChannels(DataFiles::cDefaultChannels));
}

// Row names in menu order. Rows without a name give empty strings, as the blank Confirm rows on
// the Add Page screen do.
QStringList labels(const QList<QVariantMap> &rows)
{
    QStringList names;
    for (const QVariantMap &row : rows)
        names << row.value("name").toString();
    return names;
}

// The row's "options" as strings; a row without options gives an empty list.
QStringList optionsOf(const QVariantMap &row)
{
    QStringList texts;
    for (const QVariant &option : row.value("options").toList())
        texts << option.toString();
    return texts;
}

// First row with that name. When none matches it returns an empty map, and value("active").toInt()
// on that map gives 0.
QVariantMap rowNamed(const QList<QVariantMap> &rows, const QString &name)
{
    for (const QVariantMap &row : rows) {
        if (row.value("name").toString() == name)
            return row;
    }
    return {};
}

// Every layout string the preview was handed, in order.
struct PreviewSpy
{
    // The backend is the connection's context object, so the connection is dropped when the
    // backend goes. Tests clear seen before the presses they check, so earlier previews do not
    // count.
    explicit PreviewSpy(Backend *backend)
    {
        QObject::connect(backend, &Backend::menuPreviewModelEmitted, backend,
                         [this](QString layout) { seen << layout; });
    }
    // Layout strings in the order the backend emitted them, comma-joined "x y w h" items.
    QStringList seen;
};

// A rectangle as its grid squares.
QSet<int> squaresOf(const QString &item)
{
    // Turns "x y w h" into indices row * 12 + column. For example, "6 0 6 6" covers rows 0 to 5
    // and columns 6 to 11: squares 6 up to 5 * 12 + 11 = 71, which is 36 squares.
    const QStringList parts = item.split(QLatin1Char(' '));
    QSet<int> squares;
    // Anything without exactly four space-separated parts gives no squares, so the area check in
    // layoutTableInvariants fails for it rather than passing silently.
    if (parts.size() != 4)
        return squares;
    const int x = parts.at(0).toInt(), y = parts.at(1).toInt();
    const int w = parts.at(2).toInt(), h = parts.at(3).toInt();
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            squares << row * 12 + column;
    return squares;
}

} // namespace

// Each test builds its own MenuDriver (or MachineParts) from a JSON configuration and steps the
// menu with key strings. It then reads the store and the globals the menu code sets, such as
// pageLayout, ActiveLayout, currentRule and nightmode.
class TestCellPages : public QObject
{
    Q_OBJECT

private slots:
    // ---- Layout table --------------------------------------------------------------

    // Each string has n items that tile the grid, no two variants repeat, and the store
    // keeps every string as it is: what makes a laid-out page match its variant again.
    void layoutTableInvariants()
    {
        // Built only for a store whose sortByAngle can be called; PageLayouts itself is a global
        // table.
        MachineParts parts(pages(1));
        QCOMPARE(PageLayouts.size(), 9);
        // Variants per cell count from 1 to 9. For example, five cells have five variants and
        // seven to nine cells have one each.
        const QList<int> variantsPerCount { 1, 4, 4, 4, 5, 3, 1, 1, 1 };
        for (int n = 1; n <= 9; ++n) {
            QCOMPARE(PageLayouts.at(n - 1).size(), variantsPerCount.at(n - 1));
            // Each orientation is checked on its own: a repeated string within one orientation
            // would leave ActiveLayout unable to tell two variants apart.
            for (const bool portrait : { true, false }) {
                QSet<QString> distinct;
                for (const LayoutVariant &variant : PageLayouts.at(n - 1)) {
                    const QString layout = portrait ? variant.portrait : variant.landscape;
                    const QString where = QStringLiteral("%1 cells: %2").arg(n).arg(layout);
                    QVERIFY2(!distinct.contains(layout), qPrintable(where));
                    distinct << layout;
                    const QStringList items = layout.split(QLatin1Char(','));
                    QVERIFY2(items.size() == n, qPrintable(where));
                    // area adds every item's squares, counting overlaps twice, while covered keeps
                    // only distinct squares. Both must reach 144, so the items tile the grid with
                    // no gap and no overlap; "0 0 12 8" plus "0 8 12 4" gives 96 + 48 = 144.
                    QSet<int> covered;
                    int area = 0;
                    for (const QString &item : items) {
                        // The pattern rejects items that squaresOf would turn into an empty or
                        // short set.
                        QVERIFY2(QRegularExpression("^\\d+ \\d+ \\d+ \\d+$").match(item).hasMatch(),
                                 qPrintable(where));
                        const QSet<int> squares = squaresOf(item);
                        area += int(squares.size());
                        covered.unite(squares);
                        // Any square outside 0 to 143 means an item runs past the bottom of the
                        // grid.
                        for (int square : squares)
                            QVERIFY2(square >= 0 && square < 144, qPrintable(where));
                    }
                    QVERIFY2(area == 144 && covered.size() == 144, qPrintable(where));
                    // sortByAngle must hand the items back in the table's own order; otherwise a
                    // stored layout would no longer equal its table string and the variant could
                    // not be found again.
                    QVERIFY2(parts.store->sortByAngle(items) == items, qPrintable(where));
                }
            }
        }
    }

    // Every variant applied through the menu is found again as the current one.
    void everyVariantMatchesAfterItIsChosen_data()
    {
        QTest::addColumn<Qt::ScreenOrientation>("orientation");
        QTest::newRow("landscape") << Qt::LandscapeOrientation;
        QTest::newRow("portrait") << Qt::PortraitOrientation;
        // Inverted portrait goes through the same variantString call, so whatever string it yields
        // must also round-trip to its index.
        QTest::newRow("inverted portrait") << Qt::InvertedPortraitOrientation;
    }
    void everyVariantMatchesAfterItIsChosen()
    {
        QFETCH(Qt::ScreenOrientation, orientation);
        MenuDriver menu(pages(1));
        menu.store->SetOrientation(orientation);
        for (int n = 1; n <= 9; ++n) {
            const QList<LayoutVariant> &variants = PageLayouts.at(n - 1);
            for (int i = 0; i < variants.size(); ++i) {
                // The layout string for this orientation is written as the page's count and
                // layout, then emitPageLayout recomputes the globals pageLayout and ActiveLayout.
                const QString layout = PageLayoutTable::variantString(variants.at(i), orientation);
                menu.store->SetCellCount(0, n, layout);
                menu.store->SetPageLayout(0, layout);
                emitPageLayout(menu.store.get(), menu.menu.get(), menu.backend.get());
                QCOMPARE(pageLayout, layout);
                // ActiveLayout is the variant index, so it must equal i for every entry.
                QCOMPARE(ActiveLayout, i);
            }
        }
    }

    void variantsFollowTheOrientation_data()
    {
        QTest::addColumn<Qt::ScreenOrientation>("orientation");
        QTest::addColumn<QStringList>("variants");
        QTest::addColumn<int>("current");
        // A two-cell page laid out as 12 by 8 above 12 by 4. In portrait this is variant B (index
        // 1); in landscape no variant matches, so "Custom" is added and chosen at index 4.
        QTest::newRow("portrait") << Qt::PortraitOrientation << QStringList({ "A", "B", "C", "D" })
                                  << 1;
        QTest::newRow("landscape")
            << Qt::LandscapeOrientation << QStringList({ "A", "B", "C", "D", "Custom" }) << 4;
    }
    void variantsFollowTheOrientation()
    {
        QFETCH(Qt::ScreenOrientation, orientation);
        QFETCH(QStringList, variants);
        QFETCH(int, current);
        MenuDriver menu(onePage({ cell(100, "0 0 12 8"), cell(101, "0 8 12 4") }));
        menu.store->SetOrientation(orientation);
        PreviewSpy preview(menu.backend.get());
        menu.press(kPageLayout);
        // Page Layout opens in the cell preview state, which is what lets the preview show the
        // page.
        QCOMPARE(menu.state(), Backend::MENU_CELL_PREVIEW);
        QCOMPARE(menu.title(), QStringLiteral("Page Layout"));
        QCOMPARE(labels(menu.rows()), QStringList({ "No. Cells", "Variant" }));
        // The count row's options start at 1, so two cells show as index 1.
        QCOMPARE(menu.rows().at(0).value("active").toInt(), 1);
        QCOMPARE(optionsOf(menu.rows().at(1)), variants);
        QCOMPARE(menu.rows().at(1).value("active").toInt(), current);
        // On opening, the preview gets the page's own layout, not a table variant.
        QCOMPARE(preview.seen.last(), QStringLiteral("0 0 12 8,0 8 12 4"));
    }

    void oneCellPageShowsNoVariantRow()
    {
        // One cell has only one variant, so the Variant row is left out and the count row sits at
        // index 0.
        MenuDriver menu(pages(1));
        menu.press(kPageLayout);
        QCOMPARE(labels(menu.rows()), QStringList({ "No. Cells" }));
        QCOMPARE(menu.rows().at(0).value("active").toInt(), 0);
    }

    // Moving through "No. Cells" previews variant A of each count, the page's own layout
    // at its own count; choosing 3 lays out three cells as variant A.
    void cellCountPreviewsAndSets()
    {
        MenuDriver menu(pages(1));
        menu.store->SetOrientation(Qt::LandscapeOrientation);
        // A four-cell layout made of four 3-wide columns.
        menu.store->SetCellCount(0, 4, QStringLiteral("0 0 3 12,3 0 3 12,6 0 3 12,9 0 3 12"));
        PreviewSpy preview(menu.backend.get());
        menu.press(kPageLayout);
        menu.press("M"); // opens at "4"
        // Drops the previews sent while opening, so only those caused by the eleven moves below
        // are compared.
        preview.seen.clear();
        menu.press("U U U D D D D D D D D");
        const auto first
            = [](int n) { return PageLayoutTable::firstVariant(n, Qt::LandscapeOrientation); };
        // Three "U" presses step 4 to 3, 2 and 1, then eight "D" presses step 2 up to 9. At 4, the
        // page's own count, the preview shows its stored columns; every other count shows that
        // count's first variant.
        QCOMPARE(preview.seen,
                 QStringList({ first(3), first(2), first(1), first(2), first(3),
                               "0 0 3 12,3 0 3 12,6 0 3 12,9 0 3 12", first(5), first(6), first(7),
                               first(8), first(9) }));
        // Six "U" presses from 9 reach 3; choosing it lays the page out as the landscape variant A
        // for three cells.
        menu.press("U U U U U U M"); // 3
        QCOMPARE(menu.store->GetCellCount(0), 3);
        QCOMPARE(pageLayout, QStringLiteral("0 0 6 6,0 6 12 6,6 0 6 6"));
        QCOMPARE(rowNamed(menu.rows(), "Variant").value("active").toInt(), 0);
        // Count 3 is index 2 in the count row, and the new layout is variant A, index 0.
        QCOMPARE(menu.rows().at(0).value("active").toInt(), 2);

        // A variant chosen is stored and becomes the current one.
        menu.press("D M D D M");
        QCOMPARE(pageLayout, QStringLiteral("0 0 7 12,7 6 5 6,7 0 5 6"));
        QCOMPARE(rowNamed(menu.rows(), "Variant").value("active").toInt(), 2);
        // The first cell takes its width from the first item of the chosen string, "0 0 7 12".
        QCOMPARE(menu.store->GetCellDefinitions(0).at(0).spanX, 7);
    }

    void moreCellsThanTheMenuOffers()
    {
        QJsonArray cells;
        // Twelve one-column cells: a count the layout table does not cover.
        for (int i = 0; i < 12; ++i)
            cells << cell(100 + i, QStringLiteral("%1 0 1 12").arg(i));
        MenuDriver menu(onePage(cells));
        menu.press(kPageLayout);
        QCOMPARE(labels(menu.rows()), QStringList({ "No. Cells" }));
        // Counts 1 to 9 plus the page's own 12 make ten options, with 12 last and current at index
        // 9. With no table entry, no Variant row is shown.
        QCOMPARE(optionsOf(menu.rows().at(0)).size(), 10);
        QCOMPARE(optionsOf(menu.rows().at(0)).last(), QStringLiteral("12"));
        QCOMPARE(menu.rows().at(0).value("active").toInt(), 9);
        menu.press("M M"); // choosing the count it has changes nothing
        QCOMPARE(menu.store->GetCellCount(0), 12);
    }

    void leavingPageLayoutLeavesTheMenu()
    {
        MenuDriver menu(pages(1));
        menu.press(kPageLayout);
        // The page key leaves the menu at once, back to the data state.
        menu.press("P");
        QCOMPARE(menu.state(), Backend::DATA);
    }

    // ---- Add and delete ------------------------------------------------------------

    void addPageThenCancelRestoresEverything_data()
    {
        QTest::addColumn<QString>("cancel");
        // Both routes, the Cancel row and the page key, must undo the page that was added.
        QTest::newRow("cancel row") << "D D M";
        QTest::newRow("page key") << "P";
    }
    void addPageThenCancelRestoresEverything()
    {
        QFETCH(QString, cancel);
        MenuDriver menu(pages(3));
        menu.store->SetActivePage(1);
        // Snapshot of the page definitions, compared whole at the end.
        const QJsonArray before = menu.store->GetConfig().value("pagedefinitions").toArray();
        // Cleared so the check below sees only what the Add Page presses caused.
        menu.timeline.clear();
        menu.press(kAddPage);
        // The menu timeout is stopped while a page is being added.
        QVERIFY(menu.timeline.contains("stopMenuTimeout"));
        // The new page is appended as index 3 and shown at once.
        QCOMPARE(menu.store->GetNumberPages(), 4);
        QCOMPARE(menu.store->GetActivePage(false), 3);
        QCOMPARE(labels(menu.rows()), QStringList({ "No. Cells", "", "Add Page", "" }));
        QCOMPARE(optionsOf(menu.rows().at(2)), QStringList({ "Cancel" }));
        QCOMPARE(optionsOf(menu.rows().at(3)), QStringList({ "Confirm" }));
        // Opens No. Cells at 1 and moves three down, to four cells.
        menu.press("M D D D M"); // four cells
        QCOMPARE(menu.store->GetCellCount(3), 4);
        // The Variant row appears once the new page has a count with more than one variant.
        QCOMPARE(labels(menu.rows()), QStringList({ "No. Cells", "Variant", "Add Page", "" }));
        menu.press(cancel);
        QCOMPARE(menu.title(), QStringLiteral("Page"));
        QCOMPARE(menu.store->GetNumberPages(), 3);
        QCOMPARE(menu.store->GetActivePage(false), 1);
        // Cancelling restores the count, the shown page and the exact page definitions.
        QCOMPARE(menu.store->GetConfig().value("pagedefinitions").toArray(), before);
    }

    void addPageThenConfirmKeepsIt()
    {
        MenuDriver menu(pages(1));
        menu.press(kAddPage);
        // Opens No. Cells and moves one down, to two cells.
        menu.press("M D M"); // two cells
        // Three "D" presses pass Variant and the Cancel row to Confirm, the fourth row.
        menu.press("D D D M");
        QCOMPARE(menu.state(), Backend::DATA);
        QCOMPARE(menu.store->GetNumberPages(), 2);
        QCOMPARE(menu.store->GetActivePage(false), 1);
        QCOMPARE(menu.store->GetCellCount(1), 2);
        // The saved configuration in the sandbox must hold both pages, not just the store in
        // memory.
        QCOMPARE(menu.sandbox.readConfig().value("pagedefinitions").toArray().size(), 2);
    }

    // The man-overboard page is shown: cancelling brings back the page shown before it.
    void addPageWhileManOverboardIsShown()
    {
        MenuDriver menu(pages(2));
        menu.store->SetActivePage(1);
        menu.store->SetShowMOB(true);
        // The backend property is set as well as the store's flag, so both say the man-overboard
        // page is shown.
        menu.backend->setProperty("MOB", true);
        menu.press(kAddPage);
        QCOMPARE(menu.store->GetNumberPages(), 3);
        menu.press("P");
        QCOMPARE(menu.store->GetNumberPages(), 2);
        // The page index shown before Add Page comes back after the page key cancels.
        QCOMPARE(menu.store->GetActivePage(false), 1);
    }

    void eighthPageIsTheLast()
    {
        MenuDriver menu(pages(7));
        menu.press(kAddPage);
        QCOMPARE(menu.store->GetNumberPages(), 8);
        // With the count unchanged there is no Variant row, so three "D" presses still reach
        // Confirm, keeping the eighth page.
        menu.press("D D D M");
        menu.press(kAddPage);
        // A ninth Add Page is refused: the Page menu stays, no page is added, the last page stays
        // shown and a warning is raised.
        QCOMPARE(menu.title(), QStringLiteral("Page"));
        QCOMPARE(menu.store->GetNumberPages(), 8);
        QCOMPARE(menu.store->GetActivePage(false), 7);
        QVERIFY(menu.backend->property("warning").toBool());
        QCOMPARE(menu.backend->property("warningTitle").toString(), QStringLiteral("MAX PAGES"));
        menu.press("+1999");
        // The warning is still up after the first step and gone after the second.
        QVERIFY(menu.backend->property("warning").toBool());
        menu.press("+1");
        QVERIFY(!menu.backend->property("warning").toBool());
    }

    void deletePagesDownToOne_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("shownAfter");
        // Deleting the first of three keeps index 0 shown; deleting the last moves to the new last
        // page, index 1.
        QTest::newRow("first of three") << 0 << 0;
        QTest::newRow("last of three") << 2 << 1;
    }
    void deletePagesDownToOne()
    {
        QFETCH(int, shown);
        QFETCH(int, shownAfter);
        MenuDriver menu(pages(3));
        menu.store->SetActivePage(uchar(shown));
        // The shown page's cell channel (100 + its index); no page left afterwards may hold it, so
        // it is the shown page that went.
        const int removedChannel = menu.store->GetChannel(shown, 0);
        menu.press(kDeletePage);
        QCOMPARE(labels(menu.rows()), QStringList({ "Delete Page", "" }));
        // The first row cancels, so "D M" picks the unlabelled Confirm row below it.
        menu.press("D M");
        QCOMPARE(menu.state(), Backend::DATA);
        QCOMPARE(menu.store->GetNumberPages(), 2);
        QCOMPARE(menu.store->GetActivePage(false), shownAfter);
        for (int page = 0; page < 2; ++page)
            QVERIFY(menu.store->GetChannel(page, 0) != removedChannel);

        menu.press(kDeletePage + " D M");
        QCOMPARE(menu.store->GetNumberPages(), 1);
        // With one page left, Delete Page changes nothing and still leaves the menu.
        menu.press(kDeletePage + " D M"); // the only page stays
        QCOMPARE(menu.state(), Backend::DATA);
        QCOMPARE(menu.store->GetNumberPages(), 1);
    }

    void deletePageCancelAndPageKeyLeaveWithoutDeleting_data()
    {
        QTest::addColumn<QString>("keys");
        // The first row of the Delete Page screen is its cancel.
        QTest::newRow("cancel") << "M";
        QTest::newRow("page key") << "P";
    }
    void deletePageCancelAndPageKeyLeaveWithoutDeleting()
    {
        QFETCH(QString, keys);
        MenuDriver menu(pages(2));
        menu.press(kDeletePage);
        menu.press(keys);
        QCOMPARE(menu.state(), Backend::DATA);
        QCOMPARE(menu.store->GetNumberPages(), 2);
    }

    // ---- Channel selection ---------------------------------------------------------

    // Channel 81 lies in "Wind" (262) and "All" (4095): the page opens on the lower id,
    // and each group's row has 81 as its current option.
    void dataChannelOpensOnTheCurrentChannel()
    {
        MenuDriver menu(onePage({ cell(81, "0 0 12 12") }));
        loadDefaultTitles(menu);
        // Data Channel is the first row of Edit Cell, so one "M" opens it.
        menu.press(kEditCell + " M");
        QCOMPARE(menu.state(), Backend::MENU_SUBSELECT);
        QCOMPARE(menu.title(), QStringLiteral("Data Channel"));
        const QList<int> groups = menu.store->GetGroupKeys();
        // One row per group key, in the order GetGroupKeys returns.
        QCOMPARE(menu.rows().size(), groups.size());
        const int wind = int(groups.indexOf(262));
        QVERIFY(wind >= 0);
        QCOMPARE(menu.menuIndex(), wind);
        const QString title = menu.store->GetChannelTitle(81, false);
        for (int group : { 262, 4095 }) {
            const QVariantMap row = menu.rows().at(groups.indexOf(group));
            QCOMPARE(row.value("name").toString(), menu.store->GetGroupTitle(group));
            QCOMPARE(optionsOf(row).at(row.value("active").toInt()), title);
        }
        // Opening the group puts the cursor on the cell's own channel.
        menu.press("M");
        QCOMPARE(optionsOf(menu.rows().at(wind)).at(menu.menuIndex()), title);
    }

    void groupChannelsInAscendingOrder()
    {
        MenuDriver menu(onePage({ cell(3, "0 0 12 12") }));
        loadDefaultTitles(menu);
        const int group = menu.store->GetGroupKeys().constFirst();
        // The group configuration is changed through the returned reference and set out of order;
        // the page must still list the channels ascending.
        menu.store->GetGroupConfig(group).channels = { 5, 3, 9 };
        const int empty = 274; // "Parameter" has no channels
        QVERIFY(menu.store->GetGroupConfig(empty).channels.isEmpty());
        menu.press(kEditCell + " M");
        QCOMPARE(optionsOf(menu.rows().first()),
                 QStringList({ menu.store->GetChannelTitle(3, false),
                               menu.store->GetChannelTitle(5, false),
                               menu.store->GetChannelTitle(9, false) }));
        // Channel 3 is now in the first group, so the page opens at row 0.
        QCOMPARE(menu.menuIndex(), 0);
        const int emptyRow = int(menu.store->GetGroupKeys().indexOf(empty));
        QVERIFY(emptyRow > 0);
        QCOMPARE(optionsOf(menu.rows().at(emptyRow)), QStringList({ "NO CHANNELS AVAILABLE" }));
        // Moves the cursor down to the empty group's row.
        for (int i = 0; i < emptyRow; ++i)
            menu.press("D");
        menu.press("M"); // does not open
        // openDropdown gives -1 when no list is open; on the empty group "M" opens nothing and the
        // cursor stays put.
        QCOMPARE(menu.openDropdown(), -1);
        QCOMPARE(menu.menuIndex(), emptyRow);
    }

    // Another channel makes the cell a text cell first; the same channel keeps its type.
    void choosingAChannel_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("type");
        // Step 0 picks the option already current, keeping the graph type; step 1 picks the next
        // channel, which resets the type to text.
        QTest::newRow("same channel") << 0 << "graph";
        QTest::newRow("next channel") << 1 << "text";
    }
    void choosingAChannel()
    {
        QFETCH(int, step);
        QFETCH(QString, type);
        MenuDriver menu(onePage({ cell(65, "0 0 12 12", "graph") }));
        loadDefaultTitles(menu);
        // Opens Data Channel, then the list of the group the page opened on.
        menu.press(kEditCell + " M M");
        const int row = menu.openDropdown();
        // The option index and its title are read before the presses, for comparison once the
        // store has changed.
        const int option = menu.menuIndex() + step;
        const QStringList options = optionsOf(menu.rows().at(row));
        for (int i = 0; i < step; ++i)
            menu.press("D");
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell"));
        QCOMPARE(menu.state(), Backend::MENU);
        QCOMPARE(menu.store->GetChannelTitle(menu.store->GetChannel(0, 0), false),
                 options.at(option));
        // The stored type is turned into its enum name and lowercased, to compare with "graph" or
        // "text".
        QCOMPARE(QVariant::fromValue(menu.store->GetCellType(0, 0)).toString().toLower(), type);
    }

    // The chosen cell is gone (the configuration changed under the menu): the channel
    // pages point at no group and change nothing, the type page offers only text.
    void aCellThatIsGoneIsLeftAlone()
    {
        MenuDriver menu(onePage({ cell(81, "0 0 12 12", "bar") }));
        loadDefaultTitles(menu);
        menu.press(kEditCell);
        // Index 3 on a one-cell page points at no cell, which is what happens when the
        // configuration changes under the menu.
        menu.backend->setProperty("cellIndex", 3);
        menu.press("M");
        QCOMPARE(menu.title(), QStringLiteral("Data Channel"));
        QCOMPARE(menu.menuIndex(), 0);
        for (const QVariantMap &row : menu.rows())
            QCOMPARE(row.value("active").toInt(), 0);
        // Opens the first group, moves down and chooses; with no cell behind the index, channel,
        // type and count stay as they were.
        menu.press("M D M");
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell"));
        QCOMPARE(menu.store->GetChannel(0, 0), 81);
        QCOMPARE(menu.store->GetCellType(0, 0), Backend::BAR);
        QCOMPARE(menu.store->GetCellCount(0), 1);

        // Type is the row below Data Channel.
        menu.press("D M");
        QCOMPARE(menu.title(), QStringLiteral("Type"));
        QCOMPARE(optionsOf(menu.rows().first()), QStringList({ "Text" }));
    }

    // The remote-display pages put their own "Select Channel" in: it opens on the remote
    // display's channel, and a choice goes to them alone.
    void remoteDisplayChannelChoice()
    {
        MenuDriver menu(pages(1));
        loadDefaultTitles(menu);
        menu.store->SetSwitchingVariableChannel(65);
        // ScopedMenuPage puts a channel-select page into main menu slot 0, so "M M" opens the main
        // menu and then that page.
        ScopedMenuPage placed(MenuInterface::mainMenu, 0,
                              CellPages::channelSelect(QStringLiteral("Select Channel")));
        QList<int> chosen;
        // The page to match, a getter giving the channel to open on (89), and a setter that
        // records each choice.
        remoteChannelChoice
            = { placed.page, [] { return 89; },
                [&chosen](DataStore *, MenuHandler *, int channel) { chosen << channel; } };
        menu.press("M M");
        QCOMPARE(menu.title(), QStringLiteral("Select Channel"));
        const int wind = int(menu.store->GetGroupKeys().indexOf(262));
        QCOMPARE(menu.menuIndex(), wind);
        menu.press("M");
        const QString title = menu.store->GetChannelTitle(89, false);
        QCOMPARE(optionsOf(menu.rows().at(wind)).at(menu.menuIndex()), title);
        menu.press("M");
        // Cleared straight after the last press, before any check, so a failing QCOMPARE cannot
        // leave it set for later tests with a reference to the local list.
        remoteChannelChoice = {};
        QCOMPARE(chosen, QList<int>({ 89 }));
        // The choice goes to the setter alone and returns to the main menu; the cell channel and
        // switching channel are untouched.
        QCOMPARE(menu.title(), QStringLiteral("Main Menu"));
        QCOMPARE(menu.store->GetChannel(0, 0), 100);
        QCOMPARE(menu.store->GetSwitchingVariableChannel(), 65);
    }

    // ---- Cell type -----------------------------------------------------------------

    void typeOffersFollowTheChannel_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("offers");
        QTest::addColumn<QStringList>("rows");
        // Offers and rows depend on channel and type: the timer channel offers only Text unless it
        // is already a graph, the load cell offers no Analogue, a graph adds Graph Period and a
        // bar adds Bar Max and Bar Min.
        QTest::newRow("boat speed as text")
            << 65 << "text" << QStringList({ "Text", "Analogue", "Graph", "Bar" })
            << QStringList({ "Type" });
        QTest::newRow("timer as text")
            << 117 << "text" << QStringList({ "Text" }) << QStringList({ "Type" });
        QTest::newRow("timer as graph") << 117 << "graph" << QStringList({ "Text", "Graph" })
                                        << QStringList({ "Type", "Graph Period" });
        QTest::newRow("load cell as text")
            << 3 << "text" << QStringList({ "Text", "Graph", "Bar" }) << QStringList({ "Type" });
        QTest::newRow("load cell as bar") << 3 << "bar" << QStringList({ "Text", "Graph", "Bar" })
                                          << QStringList({ "Type", "Bar Max", "Bar Min" });
    }
    void typeOffersFollowTheChannel()
    {
        QFETCH(int, channel);
        QFETCH(QString, type);
        QFETCH(QStringList, offers);
        QFETCH(QStringList, rows);
        MenuDriver menu(onePage({ cell(channel, "0 0 12 12", type) }));
        // Type is the second row of Edit Cell.
        menu.press(kEditCell + " D M");
        QCOMPARE(menu.title(), QStringLiteral("Type"));
        QCOMPARE(labels(menu.rows()), rows);
        QCOMPARE(optionsOf(menu.rows().first()), offers);
        // The active index into the offers names the cell's current type.
        QCOMPARE(offers.at(menu.rows().first().value("active").toInt()).toLower(), type);
    }

    void choosingBarFillsTheChannelsRange_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("min");
        // Each channel's range, which choosing Bar writes into the cell's limits.
        QTest::newRow("rudder") << 11 << 50.0 << -50.0;
        QTest::newRow("wind angle") << 89 << 180.0 << -180.0;
        QTest::newRow("load cell") << 3 << 1000.0 << 0.0;
        QTest::newRow("boat speed") << 65 << 100.0 << 0.0;
    }
    void choosingBarFillsTheChannelsRange()
    {
        QFETCH(int, channel);
        QFETCH(double, max);
        QFETCH(double, min);
        MenuDriver menu(onePage({ cell(channel, "0 0 12 12") }));
        menu.press(kEditCell + " D M");
        // From Text at index 0, one "U" wraps to the last offer.
        menu.press("M U M"); // the last offer, "Bar"
        QCOMPARE(menu.store->GetCellType(0, 0), Backend::BAR);
        QCOMPARE(menu.store->GetBarMax(0, 0), max);
        QCOMPARE(menu.store->GetBarMin(0, 0), min);
        QCOMPARE(labels(menu.rows()), QStringList({ "Type", "Bar Max", "Bar Min" }));
        // One decimal place: the value is shown as tenths, so 50 shows as 500 and -180 as -1800,
        // and negatives are allowed.
        QCOMPARE(menu.rows().at(1).value("active").toInt(), int(max * 10));
        QCOMPARE(menu.rows().at(1).value("decimal").toInt(), 1);
        QCOMPARE(menu.rows().at(1).value("allownegative").toBool(), true);
    }

    void barWithOneLimitGetsBothReplaced()
    {
        QJsonObject bar = cell(11, "0 0 12 12", "bar");
        bar.insert("max", 25);
        MenuDriver menu(onePage({ bar }));
        // Only max is in the cell; the store reads the missing min as NaN.
        QVERIFY(std::isnan(menu.store->GetBarMin(0, 0)));
        menu.press(kEditCell + " D M");
        // Opening the Type page replaces both limits with the channel's range, so the given 25
        // goes too.
        QCOMPARE(menu.store->GetBarMax(0, 0), 50.0);
        QCOMPARE(menu.store->GetBarMin(0, 0), -50.0);
    }

    void graphPeriodShownAndChosen()
    {
        QJsonObject graph = cell(65, "0 0 12 12", "graph");
        // "15min" matches the second option, index 1.
        graph.insert("graphtype", "15min");
        MenuDriver menu(onePage({ graph }));
        menu.press(kEditCell + " D M");
        QCOMPARE(optionsOf(menu.rows().at(1)),
                 QStringList({ "5 min", "15 min", "1 hour", "12 hour", "24 hour", "1 week" }));
        QCOMPARE(menu.rows().at(1).value("active").toInt(), 1);
        // Moves to Graph Period, opens at 15 min; two "U" presses go 1 to 0, then wrap to 5, "1
        // week".
        menu.press("D M U U M");
        QCOMPARE(menu.store->GetGraphPeriod(0, 0), PERIOD_WEEK);
    }

    // ---- Rules ---------------------------------------------------------------------

    // Rules are added up to five; removing one renumbers those after it.
    void rulesAddedRemovedAndRenumbered()
    {
        MenuDriver menu(onePage({ cell(65, "0 0 12 12", "graph") }));
        // From the first row of Edit Cell, "U" wraps to the last row, Rules.
        menu.press(kEditCell + " U M"); // "Rules"
        QCOMPARE(menu.title(), QStringLiteral("Rules"));
        QCOMPARE(labels(menu.rows()), QStringList({ "Add Rule" }));
        // Six presses on Add Rule: five add a rule each, the sixth adds nothing.
        for (int i = 0; i < 6; ++i)
            menu.press("M");
        QCOMPARE(menu.store->GetRules(0, 0, false).size(), 5);
        QCOMPARE(labels(menu.rows()),
                 QStringList({ "Add Rule", "Rule 1", "Rule 2", "Rule 3", "Rule 4", "Rule 5" }));
        // Add Rule opens no list; it acts at once.
        QCOMPARE(menu.openDropdown(), -1);

        // Rule 2 gets a threshold, rule 3 another, then rule 2 goes.
        menu.press("D D M");
        // Two "D" presses from Add Rule reach Rule 2; currentRule counts from 0, so it is 1.
        QCOMPARE(menu.title(), QStringLiteral("Rule 2"));
        QCOMPARE(currentRule, 1);
        QCOMPARE(labels(menu.rows()),
                 QStringList({ "Condition", "Value", "Title Colour", "Data Colour",
                               "Axis Markers Colour", "Background Colour", "Remove Rule" }));
        QCOMPARE(optionsOf(menu.rows().first()), QStringList({ "Equal =", "Greater >", "Less <" }));
        // Opens Condition at Equal and moves one down, to Greater.
        menu.press("M D M"); // Greater
        menu.press("D M M U M P"); // Value: the units digit up by one
        QCOMPARE(menu.store->GetRules(0, 0, false).at(1).condition, Backend::GREATER_THAN);
        QCOMPARE(menu.store->GetRules(0, 0, false).at(1).value, 1.0);
        // Two decimals: the stored 1.0 is shown as 100.
        QCOMPARE(menu.rows().at(1).value("active").toInt(), 100);
        menu.press("P");
        // Leaving a rule page resets currentRule to -1.
        QCOMPARE(currentRule, -1);
        QCOMPARE(menu.title(), QStringLiteral("Rules"));
        menu.press("D M M D D M"); // Rule 3: Less
        QCOMPARE(menu.store->GetRules(0, 0, false).at(2).condition, Backend::LESS_THAN);
        menu.press("P");
        // Back up to Rule 2 and open it.
        menu.press("U M"); // Rule 2, "Remove Rule", "Confirm"
        // "U" wraps to Remove Rule, the last row; "M" opens it and "D M" picks Confirm.
        menu.press("U M D M");
        QCOMPARE(menu.title(), QStringLiteral("Rules"));
        QCOMPARE(labels(menu.rows()),
                 QStringList({ "Add Rule", "Rule 1", "Rule 2", "Rule 3", "Rule 4" }));
        const QList<Backend::Rule> rules = menu.store->GetRules(0, 0, false);
        QCOMPARE(rules.size(), 4);
        // The rule that was third, set to Less, is now at index 1.
        QCOMPARE(rules.at(1).condition, Backend::LESS_THAN);
        QCOMPARE(currentRule, -1);
    }

    void removeRuleCancelKeepsTheRule()
    {
        MenuDriver menu(onePage({ cell(65, "0 0 12 12") }));
        // Opens Rules, adds one rule, moves down to Rule 1 and opens it.
        menu.press(kEditCell + " U M M D M");
        QCOMPARE(menu.title(), QStringLiteral("Rule 1"));
        QCOMPARE(labels(menu.rows()).size(), 6); // a text cell: no misc colour row
        // Wraps to Remove Rule and takes the first option, which is Cancel.
        menu.press("U M M");
        QCOMPARE(menu.title(), QStringLiteral("Rule 1"));
        QCOMPARE(menu.store->GetRules(0, 0, false).size(), 1);
    }

    void ruleValueIsTruncatedToHundredths()
    {
        MenuDriver menu(onePage({ cell(65, "0 0 12 12") }));
        menu.store->AddRule(0, 0, false);
        // 12.345 is written straight into the store, not through the menu.
        menu.store->SetRuleValue(0, 0, 0, 12.345, false);
        menu.press(kEditCell + " U M D M");
        // Shown as 1234 in hundredths: truncated, not rounded up to 1235; the stored value is kept
        // as written.
        QCOMPARE(menu.rows().at(1).value("active").toInt(), 1234);
        QCOMPARE(menu.rows().at(1).value("decimal").toInt(), 2);
        QCOMPARE(menu.store->GetRules(0, 0, false).at(0).value, 12.345);
    }

    // The same pages reached from the night list edit the night rules.
    void nightRulesAreTheirOwn()
    {
        MenuDriver menu(onePage({ cell(65, "0 0 12 12") }));
        // Night Mode is the second row from the bottom of Edit Cell, Rules the bottom one.
        menu.press(kEditCell + " U U M"); // Night Mode
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell Night Mode"));
        menu.press("U U M"); // Rules
        QCOMPARE(menu.title(), QStringLiteral("Rules"));
        // Two presses on Add Rule add two rules to the night set only.
        menu.press("M M");
        QCOMPARE(menu.store->GetRules(0, 0, true).size(), 2);
        QCOMPARE(menu.store->GetRules(0, 0, false).size(), 0);
        menu.press("P P"); // back to "Edit Cell": day again
        QVERIFY(!nightmode);
        // From Night Mode, "D" goes to Rules; in the day set there are still no rules.
        menu.press("D M");
        QCOMPARE(labels(menu.rows()), QStringList({ "Add Rule" }));
    }

    // ---- Night mode ----------------------------------------------------------------

    void clearNightModeConfirmAndCancel()
    {
        MenuDriver menu(onePage({ cell(65, "0 0 12 12", "bar") }));
        menu.store->AddRule(0, 0, true);
        menu.store->SetColour(0, 0, BACKGROUND_COLOUR, QColor(Qt::red), true, -1);
        menu.press(kEditCell + " U U M");
        // A bar cell's night list includes Bar Border Colour, with Clear Night Mode last.
        QCOMPARE(menu.entries(),
                 QStringList({ "Title Colour", "Data Colour", "Bar Border Colour",
                               "Background Colour", "Rules", "Clear Night Mode" }));
        menu.press("U M");
        QCOMPARE(menu.title(), QStringLiteral("Clear Night Mode"));
        QCOMPARE(labels(menu.rows()), QStringList({ "Cancel", "Confirm" }));
        menu.press("M"); // Cancel
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell Night Mode"));
        QCOMPARE(menu.store->GetRules(0, 0, true).size(), 1);
        // Opens Clear Night Mode again and picks Confirm; this leaves night mode, drops the night
        // rules and makes the night background match the day one.
        menu.press("M D M"); // Confirm
        QCOMPARE(menu.title(), QStringLiteral("Edit Cell"));
        QVERIFY(!nightmode);
        QCOMPARE(menu.store->GetRules(0, 0, true).size(), 0);
        QCOMPARE(menu.store->GetColour(0, 0, BACKGROUND_COLOUR, true, -1),
                 menu.store->GetColour(0, 0, BACKGROUND_COLOUR, false, -1));
    }

    // ---- Context switching ---------------------------------------------------------

    void contextLabelsFollowTheChannel_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("delays");
        // Channel 89 names its thresholds Upwind and Downwind with a degree unit and no decimals;
        // 60.25 shows as 60. Other channels show one decimal, so 60.25 shows as 602, with
        // page-numbered labels.
        QTest::newRow("wind angle")
            << 89
            << QStringList({ "Context Switching", "Pre-Start Timer", "Channel", "Upwind",
                             "Downwind", "Transition Times" })
            << 0 << 60 << QStringLiteral("°")
            << QStringList({ "Upwind to Reach", "Reach to Upwind", "Reach to Downwind",
                             "Downwind to Reach" });
        QTest::newRow("other channel")
            << 65
            << QStringList({ "Context Switching", "Pre-Start Timer", "Channel", "Threshold 1 to 2",
                             "Threshold 2 to 3", "Transition Times" })
            << 1 << 602 << QString()
            << QStringList({ "Page 1 to Page 2", "Page 2 to Page 1", "Page 2 to Page 3",
                             "Page 3 to Page 2" });
    }
    void contextLabelsFollowTheChannel()
    {
        QFETCH(int, channel);
        QFETCH(QStringList, rows);
        QFETCH(int, decimals);
        QFETCH(int, shown);
        QFETCH(QString, unit);
        QFETCH(QStringList, delays);
        MenuDriver menu(pages(1));
        menu.store->SetSwitchingVariableChannel(channel);
        menu.store->SetContextSwitchingMinLimit(60.25);
        menu.store->SetContextSwitchingTransition1To2(1500);
        menu.press(kContext);
        QCOMPARE(labels(menu.rows()), rows);
        const QVariantMap threshold = menu.rows().at(3);
        QCOMPARE(threshold.value("decimal").toInt(), decimals);
        // The digit count is 3 without decimals and 4 with one.
        QCOMPARE(threshold.value("tens").toInt(), decimals ? 4 : 3);
        QCOMPARE(threshold.value("active").toInt(), shown);
        QCOMPARE(threshold.value("unit").toString(), unit);
        QCOMPARE(threshold.value("allownegative").toBool(), false);
        QCOMPARE(optionsOf(menu.rows().at(2)),
                 QStringList({ menu.store->GetChannelTitle(channel, false) }));

        // "U" wraps from the first row to Transition Times, the last.
        menu.press("U M");
        QCOMPARE(menu.title(), QStringLiteral("Context Switching"));
        QCOMPARE(labels(menu.rows()), delays);
        // The 1-to-2 transition is the third delay row: "Reach to Downwind" for the wind channel,
        // "Page 2 to Page 3" for others.
        QCOMPARE(menu.rows().at(2).value("active").toInt(), 1500);
        QCOMPARE(menu.rows().at(2).value("unit").toString(), QStringLiteral("ms"));
        QCOMPARE(menu.rows().at(2).value("tens").toInt(), 4);
    }

    void contextSwitchesAndLimitsAreStored()
    {
        MenuDriver menu(pages(1));
        menu.store->SetSwitchingVariableChannel(65);
        menu.store->SetContextSwitchingEnabled(true);
        menu.store->SetContextSwitchingPreStartEnabled(false);
        menu.store->SetContextSwitchingMinLimit(60.25);
        menu.store->SetContextSwitchingTransition0To1(0);
        menu.press(kContext);
        // With switching enabled the row shows index 0, so the first glyph means on.
        QCOMPARE(optionsOf(menu.rows().at(0)), QStringList({ QChar(0xE013), QChar(0xE014) }));
        QCOMPARE(menu.rows().at(0).value("active").toInt(), 0);
        menu.press("M D M"); // off
        QVERIFY(!menu.store->IsContextSwitchingEnabled());
        menu.press("M U M"); // on
        QVERIFY(menu.store->IsContextSwitchingEnabled());
        // Pre-start is off, so index 1 is the second glyph, off.
        QCOMPARE(menu.rows().at(1).value("active").toInt(), 1);
        menu.press("D M U M");
        QVERIFY(menu.store->IsContextSwitchingPreStartEnabled());

        // Saved without a change, the threshold is stored as shown: truncated.
        menu.press("D D M M P P");
        QCOMPARE(menu.store->GetContextSwitchingMinLimit(), 60.2);
        // The top digit goes no further than the row holds.
        menu.press("D M U U U M");
        // Twelve steps up on the top digit; the stored max must stay positive and within what four
        // digits and one decimal hold.
        for (int i = 0; i < 12; ++i)
            menu.press("U");
        menu.press("P P");
        QVERIFY(menu.store->GetContextSwitchingMaxLimit() > 0);
        QVERIFY(menu.store->GetContextSwitchingMaxLimit() <= 9999.9);

        // A delay does not go below zero, and is stored in ms as entered.
        menu.press("D M");
        QCOMPARE(menu.title(), QStringLiteral("Context Switching"));
        // Three steps down from 0 leave the first delay at 0.
        menu.press("M M D D D P P");
        QCOMPARE(menu.store->GetContextSwitchingTransition0To1(), 0);
        // Two steps up give 2, stored as the number entered.
        menu.press("M M U U P P");
        QCOMPARE(menu.store->GetContextSwitchingTransition0To1(), 2);
    }

    void contextChannelChosenRelabelsAtOnce()
    {
        MenuDriver menu(pages(1));
        menu.store->SetSwitchingVariableChannel(65);
        menu.press(kContext);
        // The Channel row, two below the top, opens the channel-select page.
        menu.press("D D M");
        QCOMPARE(menu.title(), QStringLiteral("Select Channel"));
        QCOMPARE(menu.state(), Backend::MENU_SUBSELECT);
        // Find channel 89 and choose it.
        const QList<int> groups = menu.store->GetGroupKeys();
        // The group holding channel 89 gives its row, and the loop moves the cursor down to it.
        const int group = menu.store->GetGroup(89);
        const int row = int(groups.indexOf(group));
        while (menu.menuIndex() != row)
            menu.press("D");
        menu.press("M");
        const QString title = menu.store->GetChannelTitle(89, false);
        // Walks down the group's list until the cursor is on 89's title.
        while (optionsOf(menu.rows().at(row)).at(menu.menuIndex()) != title)
            menu.press("D");
        menu.press("M");
        QCOMPARE(menu.store->GetSwitchingVariableChannel(), 89);
        QCOMPARE(menu.title(), QStringLiteral("Context Switching"));
        // The threshold labels switch to the wind names as soon as the channel is chosen.
        QCOMPARE(menu.rows().at(3).value("name").toString(), QStringLiteral("Upwind"));
        QCOMPARE(menu.store->GetChannel(0, 0), 100); // no cell changed
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no window is made and the menu is
// driven only through the backend and the store.
QTEST_GUILESS_MAIN(TestCellPages)
#include "tst_cellpages.moc"
