// The menu tree: building blocks, editing context and the lists from the two roots
// down, built once, children before parents. The pages come from their own files
// (CellPages, DevicePages, SystemPages) with their rows and callbacks.

#include "menu/MenuDefines.h"

#include "app/Backend.h"
#include "data/DataStore.h"
#include "menu/CellPages.h"
#include "menu/DevicePages.h"
#include "menu/MenuHandler.h"
#include "menu/SystemPages.h"

// The default populate for lists built without one; it does nothing.
void EmptyFunction(DataStore *, MenuHandler *, Backend *)
{
}

// Fallbacks that makePage uses when a page gives no rows or data, so a page's items and data
// pointers are never null.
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

// The shared index for every page built without its own; all those pages read and write this one
// int.
int zero = 0;
int activeIndex = 0;

// The editing context read by the colour rows. nightmode picks the night colour. A currentRule of
// -1 means no rule. A dropdownOveride of -1 means the Colour row shows the stored colour.
bool nightmode = false;
int currentRule = -1;
int dropdownOveride = -1;

// Copies the fields into a new page record and puts the shared empties and zero in place of null
// pointers. populate and exit are copied as given, even when empty.
MenuPagePtr makePage(const PageFields &fields)
{
    auto made = MenuPagePtr::create();
    made->title = fields.title;
    made->type = fields.type;
    made->items = fields.items ? fields.items : &EmptyEntry;
    made->data = fields.data ? fields.data : &EmptyDataEntry;
    made->populate = fields.populate;
    made->exit = fields.exit;
    made->index = fields.index ? fields.index : &zero;
    made->noTimeout = fields.noTimeout;
    return made;
}

namespace {

QSharedPointer<MenuItem> submenu(const QString &title, const MenuListPtr &list)
{
    // The entry keeps its own copy of the list pointer, so the list must be built before the entry
    // is made.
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
    // parent points at the parent's variable, not at the list, so a parent assigned later in
    // buildTree is still found. For example, systemMenu gets &mainMenu before mainMenu is built.
    made->parentList = parent;
    made->title = title;
    made->items = entries;
    made->populate = std::move(populate);
    return made;
}

void resetEditingContext()
{
    // Returns to the day colours, with no rule and no Colour override. It runs when the main menu
    // or the Edit Cell list populates.
    dropdownOveride = -1;
    nightmode = false;
    currentRule = -1;
}

// Takes the misc colour page out of a cell list and puts it back at `position`, titled
// by the chosen cell's type, unless the cell is a text cell.
void placeMiscColourPage(MenuList &cellList, int position, DataStore *store, MenuHandler *menu)
{
    const QSharedPointer<MenuItem> misc = miscColourPage;
    // Removing the page first means repeated populates do not add it twice, and a text cell ends
    // up with none.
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
    // The position is clamped, so a short list gets the page at its end. With Edit Cell's seven
    // entries, position 4 puts it between Data Colour and Background Colour; position 2 in the
    // five-entry night list does the same.
    cellList.items.insert(std::min<qsizetype>(position, cellList.items.size()), misc);
}

} // namespace

MenuPagePtr miscColourPage;

namespace MenuInterface {
MenuListPtr mainMenu;
MenuListPtr pageMenu;
MenuListPtr displayMenu;
MenuListPtr systemMenu;
MenuListPtr cellEdit;
MenuListPtr cellNightEdit;

void buildTree()
{
    // Builds only once; later calls return at once.
    static bool built = false;
    if (built)
        return;
    built = true;

    using DevicePages::colourPage;

    // Starts with a single "Loading..." entry that has no list;
    // SystemPages::populateRemoteDisplays is this list's populate.
    RemoteDisplayMenu
        = list(&systemMenu, QStringLiteral("Remote Displays"),
               { submenu(QStringLiteral("Loading..."), {}) }, SystemPages::populateRemoteDisplays);

    // One page object is shared by both cell lists; placeMiscColourPage moves it and retitles it
    // for each cell.
    miscColourPage = colourPage(QStringLiteral("Misc Colour"), MiscColour);

    // Built before cellEdit, because cellEdit's Night Mode entry copies this pointer.
    cellNightEdit = list(&cellEdit, QStringLiteral("Edit Cell Night Mode"),
                         {
                             colourPage(QStringLiteral("Title Colour"), TitleColour),
                             colourPage(QStringLiteral("Data Colour"), DataColour),
                             colourPage(QStringLiteral("Background Colour"), BackgroundColour),
                             CellPages::rules(),
                             CellPages::clearNightMode(),
                         },
                         [](DataStore *store, MenuHandler *menu, Backend *) {
                             // Set before the misc page is placed, so this list's colour pages
                             // edit the night colours.
                             nightmode = true;
                             placeMiscColourPage(*cellNightEdit, 2, store, menu);
                         });

    cellEdit = list(nullptr, QStringLiteral("Edit Cell"),
                    {
                        CellPages::dataChannel(),
                        CellPages::cellType(),
                        colourPage(QStringLiteral("Title Colour"), TitleColour),
                        colourPage(QStringLiteral("Data Colour"), DataColour),
                        colourPage(QStringLiteral("Background Colour"), BackgroundColour),
                        submenu(QStringLiteral("Night Mode"), cellNightEdit),
                        CellPages::rules(),
                    },
                    [](DataStore *store, MenuHandler *menu, Backend *) {
                        resetEditingContext();
                        placeMiscColourPage(*cellEdit, 4, store, menu);
                    });

    // The night border page is the day one's twin, editing the night colour.
    MenuPagePtr nightBorder = colourPage(QStringLiteral("Border Colour - Night"), BorderColour);
    // Keeps the page's own populate (UpdateHSV) and sets nightmode before calling it, so the rows
    // start from the night border colour.
    nightBorder->populate
        = [colours = nightBorder->populate](DataStore *store, MenuHandler *menu, Backend *backend) {
              nightmode = true;
              colours(store, menu, backend);
          };
    // Replaces ExitHSV. It clears the override as ExitHSV does and also leaves night mode, so
    // later colour pages read day colours.
    nightBorder->exit = [](DataStore *, MenuHandler *, Backend *) {
        nightmode = false;
        dropdownOveride = -1;
    };
    pageMenu = list(&mainMenu, QStringLiteral("Page"),
                    {
                        CellPages::addPage(),
                        CellPages::deletePage(),
                        CellPages::pageLayout(),
                        colourPage(QStringLiteral("Border Colour - Day"), BorderColour),
                        nightBorder,
                    });

    systemMenu = list(&mainMenu, QStringLiteral("System"),
                      {
                          submenu(QStringLiteral("Remote Displays"), RemoteDisplayMenu),
                          SystemPages::networkStatistics(),
                      });

    displayMenu = list(&mainMenu, QStringLiteral("This Display"),
                       {
                           DevicePages::alarm(),
                           DevicePages::lighting(),
                           DevicePages::screensaver(),
                           CellPages::contextSwitching(),
                           DevicePages::themeAndOrientation(),
                           SystemPages::statistics(),
                           SystemPages::aboutDevice(),
                           SystemPages::reset(),
                       });

    // Built last, so every submenu entry above copies a list pointer that is already assigned. Its
    // populate resets the editing context on each return to the top.
    mainMenu = list(nullptr, QStringLiteral("Main Menu"),
                    {
                        SystemPages::manOverboard(),
                        SystemPages::timer(),
                        submenu(QStringLiteral("Page"), pageMenu),
                        submenu(QStringLiteral("This Display"), displayMenu),
                        submenu(QStringLiteral("System"), systemMenu),
                        SystemPages::eventLogs(),
                    },
                    [](DataStore *, MenuHandler *, Backend *) { resetEditingContext(); });
}

} // namespace MenuInterface

MenuListPtr RemoteDisplayMenu;
