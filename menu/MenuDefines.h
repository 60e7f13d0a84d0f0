#pragma once

// The menu tree as plain records: lists of entries that lead to further lists or to
// pages, pages of editable rows and read-only data rows. All behaviour lives in the
// records as callables that receive the application's three services. The tree is
// built once, by the first menu controller, and lives until the program ends.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <functional>

class Backend;
class DataStore;
class MenuHandler;

// The type of a list entry: a page type, or SubmenuEntry for a further list. The colour
// types equal the cellColour values, so callbacks pass the page type on as the colour.
enum MenuPageType {
    TitleColour = 0,
    DataColour = 1,
    BackgroundColour = 2,
    MiscColour = 3,
    BorderColour = 4,
    ScreensaverColour = 5,
    SubmenuEntry = 6,
    EditPage = 7,
    LayoutPage = 8,
    ChannelSelectPage = 9,
    EventLogPage = 10,
};

// The kind byte of an editable row.
enum MenuRowKind : unsigned char {
    RowDropdown = 0,
    RowNumeric = 1,
    RowPage = 2,
};

using MenuAction = std::function<void(DataStore *, MenuHandler *, Backend *)>;
using MenuRowValue = std::function<int(DataStore *, MenuHandler *, Backend *)>;
using MenuOptionSelect = std::function<void(DataStore *, MenuHandler *)>;
using MenuOptionFeedback = std::function<void(DataStore *, Backend *, MenuHandler *)>;
using MenuNumericSet = std::function<void(DataStore *, MenuHandler *, int)>;
using MenuNumericFeedback = std::function<void(DataStore *, Backend *, MenuHandler *, int &)>;
using MenuPageSummary = std::function<QString(DataStore *, Backend *, MenuHandler *)>;
using MenuDataText = std::function<QString(DataStore *, MenuHandler *, Backend *)>;

// The named no-op of pages that need no populate or exit.
void EmptyFunction(DataStore *store, MenuHandler *menu, Backend *backend);

struct MenuList;
struct MenuPage;
struct MenuPageItem;
struct MenuPageDataItem;

using MenuListPtr = QSharedPointer<MenuList>;
using MenuPagePtr = QSharedPointer<MenuPage>;
using MenuRows = QList<QSharedPointer<MenuPageItem>>;
using MenuDataRows = QList<QSharedPointer<MenuPageDataItem>>;

// An entry of a list.
struct MenuItem
{
    QString title;
    int type = SubmenuEntry;
};

struct Submenu : MenuItem
{
    Submenu() { type = SubmenuEntry; }

    // Null: the entry is inert.
    MenuListPtr list;
};

struct MenuPage : MenuItem
{
    MenuPage() { type = EditPage; }

    // Row lists are globals shared between pages and rebuilt in place by populates.
    MenuRows *items = nullptr;
    MenuDataRows *data = nullptr;
    MenuAction populate = EmptyFunction;
    MenuAction exit = EmptyFunction;
    // Channel-select pages only: the row to highlight on opening.
    int *index = nullptr;
    bool noTimeout = false;
};

struct MenuList
{
    // The address of the parent's holder, so a child can be built before its parent;
    // null for the roots.
    MenuListPtr *parentList = nullptr;
    QString title;
    QList<QSharedPointer<MenuItem>> items;
    MenuAction populate = EmptyFunction;
};

struct MenuPageItem
{
    QString label;
    MenuRowValue currentValue = [](DataStore *, MenuHandler *, Backend *) { return 0; };
    unsigned char kind = RowDropdown;
};

struct MenuPageItemOption
{
    QVariant value;
    MenuOptionSelect select = [](DataStore *, MenuHandler *) {};
    MenuOptionFeedback Feedback = [](DataStore *, Backend *, MenuHandler *) {};
};

struct MenuPageItemDropdown : MenuPageItem
{
    QList<MenuPageItemOption> options;
};

struct MenuPageItemNumeric : MenuPageItem
{
    MenuNumericSet setValue = [](DataStore *, MenuHandler *, int) {};
    int decimals = 0;
    int digits = 1;
    int max = 2147483647;
    int min = 0;
    QString unit;
    bool allownegative = false;
    bool time = false;
    MenuNumericFeedback Feedback = [](DataStore *, Backend *, MenuHandler *, int &) {};
};

struct MenuPageItemPage : MenuPageItem
{
    MenuPagePtr page;
    MenuPageSummary Current = [](DataStore *, Backend *, MenuHandler *) { return QString(); };
};

struct MenuPageDataItem
{
    QString label;
    MenuDataText value = [](DataStore *, MenuHandler *, Backend *) { return QString(); };
};

// The fields of a page record: no rows, no data rows, no-op callbacks and the time-out
// active unless told otherwise.
struct PageFields
{
    QString title;
    int type = EditPage;
    MenuRows *items = nullptr;
    MenuDataRows *data = nullptr;
    MenuAction populate = EmptyFunction;
    MenuAction exit = EmptyFunction;
    int *index = nullptr;
    bool noTimeout = false;
};

MenuPagePtr makePage(const PageFields &fields);

// Shared building blocks.
extern MenuRows EmptyEntry;
extern MenuDataRows EmptyDataEntry;
extern QSharedPointer<MenuPageDataItem> EmptyDataItem;
extern QSharedPointer<MenuPageItemDropdown> EmptyDropdown;
extern int zero;
extern int activeIndex;

// The editing context read by the colour, rule and cell pages.
extern bool nightmode;
extern int currentRule;
extern int dropdownOveride;

namespace MenuInterface {
extern MenuListPtr mainMenu;
extern MenuListPtr pageMenu;
extern MenuListPtr displayMenu;
extern MenuListPtr systemMenu;
extern MenuListPtr cellEdit;
extern MenuListPtr cellNightEdit;

// Builds the whole tree on the first call; later calls do nothing.
void buildTree();
} // namespace MenuInterface

extern MenuListPtr RemoteDisplayMenu;
// Inserted into the two cell lists for every cell type but text, titled by the type.
extern MenuPagePtr miscColourPage;
