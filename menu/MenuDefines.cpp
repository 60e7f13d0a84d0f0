// The menu tree: building blocks, editing context and the lists from the two roots
// down. Built in source order during static initialisation, children before parents;
// the rows of the individual pages come with the pages themselves.

#include "menu/MenuDefines.h"

#include "app/Backend.h"
#include "data/DataStore.h"
#include "menu/MenuHandler.h"

void EmptyFunction(DataStore *, MenuHandler *, Backend *)
{
}

MenuRows EmptyEntry;
MenuDataRows EmptyDataEntry;

QSharedPointer<MenuPageDataItem> EmptyDataItem = QSharedPointer<MenuPageDataItem>::create();

QSharedPointer<MenuPageItemDropdown> EmptyDropdown = [] {
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->kind = RowDropdown;
    MenuPageItemOption blank;
    blank.value = QString();
    // Opening the row closes it again at once.
    blank.Feedback
        = [](DataStore *, Backend *, MenuHandler *menu) { emit menu->cancelTransition(); };
    row->options << blank;
    return row;
}();

int zero = 0;
int activeIndex = 0;

bool nightmode = false;
int currentRule = -1;
int dropdownOveride = -1;

namespace {

struct PageFields
{
    QString title;
    int type = EditPage;
    MenuRows *items = &EmptyEntry;
    MenuDataRows *data = &EmptyDataEntry;
    MenuAction populate = EmptyFunction;
    MenuAction exit = EmptyFunction;
    int *index = &zero;
    bool noTimeout = false;
};

MenuPagePtr page(const PageFields &fields)
{
    auto made = MenuPagePtr::create();
    made->title = fields.title;
    made->type = fields.type;
    made->items = fields.items;
    made->data = fields.data;
    made->populate = fields.populate;
    made->exit = fields.exit;
    made->index = fields.index;
    made->noTimeout = fields.noTimeout;
    return made;
}

QSharedPointer<MenuItem> submenu(const QString &title, const MenuListPtr &list)
{
    auto entry = QSharedPointer<Submenu>::create();
    entry->title = title;
    entry->type = SubmenuEntry;
    entry->list = list;
    return entry;
}

MenuListPtr list(MenuListPtr *parent, const QString &title,
                 const QList<QSharedPointer<MenuItem>> &entries,
                 MenuAction populate = EmptyFunction)
{
    auto made = MenuListPtr::create();
    made->parentList = parent;
    made->title = title;
    made->items = entries;
    made->populate = std::move(populate);
    return made;
}

// The colour pages of a cell: what they edit differs only through the editing context.
MenuPagePtr colourPage(const QString &title, MenuPageType type)
{
    return page({ title, type });
}

void resetEditingContext()
{
    dropdownOveride = -1;
    nightmode = false;
    currentRule = -1;
}

// Takes the misc colour page out of a cell list and puts it back at `position`, titled
// by the chosen cell's type, unless the cell is a text cell.
void placeMiscColourPage(MenuList &cellList, int position, DataStore *store, MenuHandler *menu)
{
    const QSharedPointer<MenuItem> misc = miscColourPage;
    const qsizetype at = cellList.items.indexOf(misc);
    if (at >= 0)
        cellList.items.removeAt(at);
    const int type
        = store->GetCellType(store->GetActivePage(menu->GetMOB()), menu->GetCurrentCell());
    if (type == Backend::TEXT)
        return;
    switch (type) {
    case Backend::ANALOGUE:
        miscColourPage->title = QStringLiteral("Pointer Colour");
        break;
    case Backend::GRAPH:
        miscColourPage->title = QStringLiteral("Axis Markers Colour");
        break;
    default:
        miscColourPage->title = QStringLiteral("Bar Border Colour");
        break;
    }
    cellList.items.insert(std::min<qsizetype>(position, cellList.items.size()), misc);
}

} // namespace

MenuPagePtr miscColourPage = colourPage(QStringLiteral("Misc Colour"), MiscColour);

namespace MenuInterface {
MenuListPtr mainMenu;
MenuListPtr pageMenu;
MenuListPtr displayMenu;
MenuListPtr systemMenu;
MenuListPtr cellEdit;
MenuListPtr cellNightEdit;
} // namespace MenuInterface

MenuListPtr RemoteDisplayMenu = list(&MenuInterface::systemMenu, QStringLiteral("Remote Displays"),
                                     { submenu(QStringLiteral("Loading..."), {}) });

namespace {

// Builds the lists, children before parents, into the globals declared above.
const bool treeBuilt = [] {
    using namespace MenuInterface;

    cellNightEdit = list(&cellEdit, QStringLiteral("Edit Cell Night Mode"),
                         {
                             colourPage(QStringLiteral("Title Colour"), TitleColour),
                             colourPage(QStringLiteral("Data Colour"), DataColour),
                             colourPage(QStringLiteral("Background Colour"), BackgroundColour),
                             page({ QStringLiteral("Rules") }),
                             page({ QStringLiteral("Clear Night Mode") }),
                         },
                         [](DataStore *store, MenuHandler *menu, Backend *) {
                             nightmode = true;
                             placeMiscColourPage(*cellNightEdit, 2, store, menu);
                         });

    cellEdit = list(nullptr, QStringLiteral("Edit Cell"),
                    {
                        page({ QStringLiteral("Data Channel"), ChannelSelectPage, &EmptyEntry,
                               &EmptyDataEntry, EmptyFunction, EmptyFunction, &activeIndex }),
                        page({ QStringLiteral("Type") }),
                        colourPage(QStringLiteral("Title Colour"), TitleColour),
                        colourPage(QStringLiteral("Data Colour"), DataColour),
                        colourPage(QStringLiteral("Background Colour"), BackgroundColour),
                        submenu(QStringLiteral("Night Mode"), cellNightEdit),
                        page({ QStringLiteral("Rules") }),
                    },
                    [](DataStore *store, MenuHandler *menu, Backend *) {
                        resetEditingContext();
                        placeMiscColourPage(*cellEdit, 4, store, menu);
                    });

    PageFields nightBorder { QStringLiteral("Border Colour - Night"), BorderColour };
    nightBorder.populate = [](DataStore *, MenuHandler *, Backend *) { nightmode = true; };
    nightBorder.exit = [](DataStore *, MenuHandler *, Backend *) {
        nightmode = false;
        dropdownOveride = -1;
    };
    PageFields addPage { QStringLiteral("Add Page"), LayoutPage };
    addPage.noTimeout = true;
    pageMenu = list(&mainMenu, QStringLiteral("Page"),
                    {
                        page(addPage),
                        page({ QStringLiteral("Delete Page"), LayoutPage }),
                        page({ QStringLiteral("Page Layout"), LayoutPage }),
                        page({ QStringLiteral("Border Colour - Day"), BorderColour }),
                        page(nightBorder),
                    });

    PageFields networkStatistics { QStringLiteral("Network Statistics") };
    networkStatistics.noTimeout = true;
    systemMenu = list(&mainMenu, QStringLiteral("System"),
                      {
                          submenu(QStringLiteral("Remote Displays"), RemoteDisplayMenu),
                          page(networkStatistics),
                      });

    PageFields statistics { QStringLiteral("Statistics") };
    statistics.noTimeout = true;
    PageFields about { QStringLiteral("About Device") };
    about.noTimeout = true;
    displayMenu = list(&mainMenu, QStringLiteral("This Display"),
                       {
                           page({ QStringLiteral("Alarm") }),
                           page({ QStringLiteral("Lighting") }),
                           page({ QStringLiteral("Screensaver") }),
                           page({ QStringLiteral("Context Switching") }),
                           page({ QStringLiteral("Theme & Orientation") }),
                           page(statistics),
                           page(about),
                           page({ QStringLiteral("Reset") }),
                       });

    mainMenu = list(nullptr, QStringLiteral("Main Menu"),
                    {
                        page({ QStringLiteral("MOB") }),
                        page({ QStringLiteral("Timer") }),
                        submenu(QStringLiteral("Page"), pageMenu),
                        submenu(QStringLiteral("This Display"), displayMenu),
                        submenu(QStringLiteral("System"), systemMenu),
                        page({ QStringLiteral("Event Logs"), EventLogPage }),
                    },
                    [](DataStore *, MenuHandler *, Backend *) { resetEditingContext(); });
    return true;
}();

} // namespace
