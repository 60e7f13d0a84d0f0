// The page-layout pages: "Page Layout", "Add Page" and "Delete Page" with the "No. Cells"
// and "Variant" rows and the preview they publish.

#include "menu/CellPages.h"

#include "app/Backend.h"
#include "app/SingleShotTimer.h"
#include "data/DataStore.h"
#include "menu/CellRows.h"
#include "menu/MenuHandler.h"
#include "menu/MenuRowBuilders.h"
#include "menu/PageLayoutTable.h"

using CellRows::editedPage;
using MenuRowBuilders::actionRow;

// Written by emitPageLayout from the edited page's cells. The count and Custom options preview it
// when they would keep the page as it is.
QString pageLayout;
int ActiveLayout = 0;

namespace {

// The "No. Cells" row offers counts from 1 to this. emitPageLayout looks up variants in
// PageLayouts at count minus one, and only within this range.
constexpr int kMostMenuCells = 9;
constexpr int kWarningMs = 2000;

// The page that was shown when "Add Page" opened; -1 when there is nothing to restore.
int currentPage = -1;

void publishPreview(Backend *backend, const QString &layout)
{
    emit backend->menuPreviewModelEmitted(layout);
}

// Each cell becomes "x y spanX spanY", joined by commas. Cells (0,0,1,1) and (1,0,1,1) give "0 0 1
// 1,1 0 1 1". emitPageLayout compares this text with each variant's string.
QString layoutOf(const QList<Backend::Cell> &cells)
{
    QStringList items;
    items.reserve(cells.size());
    for (const Backend::Cell &cell : cells) {
        items << QStringLiteral("%1 %2 %3 %4")
                     .arg(cell.x)
                     .arg(cell.y)
                     .arg(cell.spanX)
                     .arg(cell.spanY);
    }
    return items.join(QLatin1Char(','));
}

// Choosing a count stores it together with that count's first variant for the current orientation.
// The feedback previews the page as it is when the count is unchanged, and that first variant
// otherwise.
MenuPageItemOption cellCountOption(int count)
{
    MenuPageItemOption option;
    option.value = QString::number(count);
    option.select = [count](DataStore *store, MenuHandler *menu) {
        store->SetCellCount(editedPage(store, menu), count,
                            PageLayoutTable::firstVariant(count, store->GetOrientation()));
    };
    option.Feedback = [count](DataStore *store, Backend *backend, MenuHandler *menu) {
        if (store->GetCellCount(editedPage(store, menu)) == count)
            publishPreview(backend, pageLayout);
        else
            publishPreview(backend, PageLayoutTable::firstVariant(count, store->GetOrientation()));
    };
    return option;
}

QSharedPointer<MenuPageItemDropdown> PageVariant;
QSharedPointer<MenuPageItemDropdown> NumberOfcells;
MenuRows CellCountEntries;
MenuRows PageAddEntries;
MenuRows DeletePageEntries;

int cellCountValue(DataStore *store, MenuHandler *menu, Backend *backend)
{
    // Only the low byte of the count is used. The row's value is an option index, so count 4 gives
    // index 3.
    const int count = store->GetCellCount(editedPage(store, menu)) & 255;
    QList<MenuPageItemOption> &options = NumberOfcells->options;
    // Drops the extra option a previous call appended, so at most one extra is ever present. For
    // count 12, the options are trimmed back to nine, "12" is appended at index 9, and 9 is
    // returned.
    if (options.size() > kMostMenuCells)
        options.erase(options.begin() + kMostMenuCells, options.end());
    int result = count - 1;
    if (count > kMostMenuCells) {
        // A page from the configuration with more cells than the menu offers: its
        // count shows as an extra option that changes nothing.
        MenuPageItemOption extra;
        extra.value = QString::number(count);
        options << extra;
        result = kMostMenuCells;
    }
    // Reading the row also refreshes the Variant row and the preview for the edited page.
    emitPageLayout(store, menu, backend);
    return result;
}

void buildLayoutRows()
{
    // Builds the shared rows once. All three page factories and emitPageLayout call this first.
    if (NumberOfcells)
        return;
    PageVariant = QSharedPointer<MenuPageItemDropdown>::create();
    PageVariant->label = QStringLiteral("Variant");
    PageVariant->kind = RowDropdown;
    PageVariant->currentValue = [](DataStore *, MenuHandler *, Backend *) { return ActiveLayout; };

    NumberOfcells = QSharedPointer<MenuPageItemDropdown>::create();
    NumberOfcells->label = QStringLiteral("No. Cells");
    NumberOfcells->kind = RowDropdown;
    for (int count = 1; count <= kMostMenuCells; ++count)
        NumberOfcells->options << cellCountOption(count);
    NumberOfcells->currentValue = cellCountValue;

    CellCountEntries = { NumberOfcells };

    // Cancel on either page cancels the transition and steps back one menu level.
    const auto goBack = [](DataStore *, Backend *, MenuHandler *menu) {
        emit menu->cancelTransition();
        emit menu->backMenuSignal();
    };
    // Index 1 is a slot: emitPageLayout puts the Variant row there when it offers a choice, and
    // EmptyDropdown otherwise.
    PageAddEntries = {
        NumberOfcells,
        EmptyDropdown,
        actionRow(QStringLiteral("Add Page"), QStringLiteral("Cancel"), goBack),
        actionRow(QString(), QStringLiteral("Confirm"),
                  [](DataStore *, Backend *, MenuHandler *menu) {
                      emit menu->cancelTransition();
                      emit menu->exitMenu();
                  }),
    };
    DeletePageEntries = {
        actionRow(QStringLiteral("Delete Page"), QStringLiteral("Cancel"), goBack),
        actionRow(QString(), QStringLiteral("Confirm"),
                  [](DataStore *store, Backend *, MenuHandler *menu) {
                      // The page of the page sequence, never the man-overboard page.
                      store->DeletePage(store->GetActivePage(false));
                      emit menu->cancelTransition();
                      emit menu->exitMenu();
                  }),
    };
}

void showWarning(Backend *backend, const QString &title)
{
    backend->setProperty("warningTitle", title);
    backend->setProperty("warning", true);
    // The timer clears the warning after kWarningMs and then deletes itself.
    SingleShotTimer *timer = SingleShotTimer::create(backend);
    QObject::connect(timer, &SingleShotTimer::timeout, backend, [backend, timer] {
        backend->setProperty("warning", false);
        timer->deleteLater();
    });
    timer->start(kWarningMs);
}

void AddPage(DataStore *store, MenuHandler *menu, Backend *backend)
{
    // The page of the page sequence: while the man-overboard page is shown, that page
    // (-1) could not be made active again on "Cancel".
    currentPage = store->GetActivePage(false);
    // On success, the Variant row and the preview are rebuilt for the edited page.
    if (store->AddPage()) {
        emitPageLayout(store, menu, backend);
        return;
    }
    // Cleared before the step back, so that its exit cannot delete the shown page.
    currentPage = -1;
    emit menu->backMenuSignal();
    showWarning(backend, QStringLiteral("MAX PAGES"));
}

void CancelAddPage(DataStore *store, MenuHandler *, Backend *)
{
    // Runs only when AddPage recorded a page. It deletes the page that is active now and makes the
    // recorded page active again.
    if (currentPage >= 0) {
        store->DeletePage(store->GetActivePage(false));
        store->SetActivePage(static_cast<unsigned char>(currentPage));
    }
    currentPage = -1;
}

void ExitToPage(DataStore *, MenuHandler *menu, Backend *)
{
    emit menu->exitMenu();
}

} // namespace

void emitPageLayout(DataStore *store, MenuHandler *menu, Backend *backend)
{
    buildLayoutRows();
    const QList<Backend::Cell> cells = store->GetCellDefinitions(editedPage(store, menu));
    const int count = int(cells.size());
    pageLayout = layoutOf(cells);
    const Qt::ScreenOrientation orientation = store->GetOrientation();

    // The options are rebuilt on every call. They are labelled A, B, C and so on in table order,
    // and each one stores its own layout string for the edited page.
    PageVariant->options.clear();
    bool matched = false;
    if (count >= 1 && count <= kMostMenuCells) {
        const QList<LayoutVariant> &variants = PageLayouts.at(count - 1);
        for (int i = 0; i < variants.size(); ++i) {
            const QString layout = PageLayoutTable::variantString(variants.at(i), orientation);
            MenuPageItemOption option;
            option.value = QString(QChar(u'A' + i));
            option.select = [layout](DataStore *store, MenuHandler *menu) {
                store->SetPageLayout(editedPage(store, menu), layout);
            };
            option.Feedback = [layout](DataStore *, Backend *backend, MenuHandler *) {
                publishPreview(backend, layout);
            };
            PageVariant->options << option;
            // The first variant whose string equals the page's layout becomes the shown choice.
            // With no match, or with a count outside 1..9, a Custom option is appended and
            // selected; it sets no select, only a feedback.
            if (!matched && layout == pageLayout) {
                ActiveLayout = i;
                matched = true;
            }
        }
    }
    if (!matched) {
        MenuPageItemOption custom;
        custom.value = QStringLiteral("Custom");
        custom.Feedback = [](DataStore *, Backend *backend, MenuHandler *) {
            publishPreview(backend, pageLayout);
        };
        PageVariant->options << custom;
        ActiveLayout = int(PageVariant->options.size()) - 1;
    }

    // Removing first keeps at most one Variant row in the list. The row shows only with more than
    // one option: a single matching variant hides it, while one variant plus Custom shows it.
    CellCountEntries.removeAll(PageVariant);
    PageAddEntries[1] = EmptyDropdown;
    if (PageVariant->options.size() > 1) {
        CellCountEntries.append(PageVariant);
        PageAddEntries[1] = PageVariant;
    }
    publishPreview(backend, pageLayout);
}

namespace CellPages {

MenuPagePtr addPage()
{
    buildLayoutRows();
    // The exit callback CancelAddPage removes the added page again unless currentPage was cleared.
    PageFields fields { QStringLiteral("Add Page"), LayoutPage };
    fields.items = &PageAddEntries;
    fields.populate = AddPage;
    fields.exit = CancelAddPage;
    fields.noTimeout = true;
    return makePage(fields);
}

MenuPagePtr deletePage()
{
    buildLayoutRows();
    PageFields fields { QStringLiteral("Delete Page"), LayoutPage };
    fields.items = &DeletePageEntries;
    // The delete and layout pages only refresh the layout on entry, and their exit leaves the
    // menu.
    fields.populate = emitPageLayout;
    fields.exit = ExitToPage;
    return makePage(fields);
}

MenuPagePtr pageLayout()
{
    buildLayoutRows();
    PageFields fields { QStringLiteral("Page Layout"), LayoutPage };
    fields.items = &CellCountEntries;
    fields.populate = emitPageLayout;
    fields.exit = ExitToPage;
    return makePage(fields);
}

} // namespace CellPages
