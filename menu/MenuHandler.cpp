/*
 * Drives the menu tree from the keys the application state machine passes in: MenuHandler walks
 * lists and pages, opens dropdown, numeric and page rows, and publishes each screen through
 * Backend signals and properties. The Backend properties menuIndex, openDropdown and digit form a
 * shared cursor; menuIndex holds an entry, row, option, digit position or the value under edit,
 * depending on which of the other two is set. indexStack saves the highlight of each level entered
 * and pageStack the pages under the open one, so backMenu and closeDropDown can restore them. A
 * single-shot timer refreshes the data rows for as long as a page is open.
 */
#include "menu/MenuHandler.h"

#include "app/Backend.h"
#include "app/SingleShotTimer.h"
#include "data/DataStore.h"
#include "menu/DevicePages.h"
#include "menu/MenuNumbers.h"
#include "menu/RemoteDisplays.h"
#include "menu/SystemPages.h"

#include <QVariant>
#include <QVariantList>

namespace {

// Period of the data-row refresh; onDataTick restarts the single-shot timer after each redraw, so
// rows refresh about twice a second while a page is open.
constexpr int kDataRefreshMs = 500;
// A colour page's first row ends in "Preset 1", "Preset 2", "Preset 3" and "Custom".
constexpr int kColourChoicesAfterNames = 4;

// Colour types are 0 to 5, below SubmenuEntry; any type above EventLogPage also counts as a colour
// page, matching the default branch of openSubPage.
bool isColourPage(int type)
{
    return type < SubmenuEntry || type > EventLogPage;
}

// Packs the row's layout and limits into the field description that MenuNumbers::stepDigit takes.
MenuNumbers::Field fieldOf(const MenuPageItemNumeric &row)
{
    return { row.digits, row.decimals, row.max, row.allownegative, row.time };
}

} // namespace

MenuHandler::MenuHandler(Backend *backend, DataStore *store, QObject *parent)
    : QObject(parent)
    , backend(backend)
    , dataStore(store)
    , dataTimer(SingleShotTimer::create(this))
{
    // The tree must exist before any enter call reads MenuInterface's roots; a second controller
    // reuses the tree built by the first.
    MenuInterface::buildTree();
    dataTimer->setInterval(kDataRefreshMs);
    connect(dataTimer, &SingleShotTimer::timeout, this, &MenuHandler::onDataTick);
    // Leaving the menu stops the data refresh even when menuLeft is not called.
    connect(this, &MenuHandler::exitMenu, dataTimer, &SingleShotTimer::stop);
}

int MenuHandler::GetCurrentPageType()
{
    return openPage ? openPage->type : SubmenuEntry;
}

int MenuHandler::GetCurrentCell()
{
    return readBackend("cellIndex");
}

bool MenuHandler::GetMOB()
{
    return backend->property("MOB").toBool();
}

MenuPagePtr MenuHandler::getCurrentPage()
{
    return openPage;
}

MenuPagePtr MenuHandler::getParentPage()
{
    // The last page pushed by openSubPage is the one backMenu returns to.
    return pageStack.isEmpty() ? MenuPagePtr() : pageStack.last();
}

void MenuHandler::redraw()
{
    // Only sets the flag; the next drawMenu or drawEditMenu runs the populate once and clears it.
    needsPopulate = true;
}

bool MenuHandler::isRedraw()
{
    return needsPopulate;
}

void MenuHandler::writeBackend(const char *property, const QVariant &value)
{
    backend->setProperty(property, value);
}

int MenuHandler::readBackend(const char *property) const
{
    // A missing or non-numeric property reads as 0 through QVariant::toInt.
    return backend->property(property).toInt();
}

int MenuHandler::popIndex(int fallback)
{
    // Returns the fallback instead of popping an empty stack, so a back or close with nothing
    // saved lands on the fallback.
    return indexStack.isEmpty() ? fallback : indexStack.takeLast();
}

int MenuHandler::rowCount() const
{
    // Zero when no page is open or the page has no row list, so rowAt rejects every index then.
    return openPage && openPage->items ? int(openPage->items->size()) : 0;
}

QSharedPointer<MenuPageItem> MenuHandler::rowAt(int index) const
{
    if (index < 0 || index >= rowCount())
        return {};
    return openPage->items->at(index);
}

QSharedPointer<MenuPageItem> MenuHandler::openRow() const
{
    // openDropdown holds the open row's index, or -1 when none is open, which yields null here.
    return rowAt(readBackend("openDropdown"));
}

void MenuHandler::dropOpenRow()
{
    // The digit position lies above the row's own index.
    if (readBackend("digit") >= 0 && !indexStack.isEmpty())
        indexStack.removeLast();
    // Pops the row index openOption pushed; both checks read the cursor before it is reset below.
    if (readBackend("openDropdown") >= 0 && !indexStack.isEmpty())
        indexStack.removeLast();
    writeBackend("openDropdown", -1);
    writeBackend("digit", -1);
}

void MenuHandler::menuLeft()
{
    // Stopped first so no tick draws data rows after the menu is gone.
    dataTimer->stop();
    // Left by force with a brightness still being previewed: it is not kept.
    DevicePages::dropLightingPreview(dataStore);
    dropOpenRow();
}

void MenuHandler::enterRoot(const MenuListPtr &root)
{
    // Everything saved from an earlier visit is dropped, so back from the root exits the menu.
    indexStack.clear();
    currentList = root;
    currentList->populate(dataStore, this, backend);
    openPage.reset();
    pageStack.clear();
    // Draws with entry 0 highlighted; drawMenu writes menuIndex itself.
    drawMenu(0);
    // No row or digit may stay open from the last visit.
    writeBackend("openDropdown", -1);
    writeBackend("digit", -1);
    timeoutArmed = true;
    emit startMenuTimeout();
}

void MenuHandler::enterMenu()
{
    enterRoot(MenuInterface::mainMenu);
}

void MenuHandler::enterCellEditMenu()
{
    enterRoot(MenuInterface::cellEdit);
}

void MenuHandler::enterSubMenu()
{
    // Acts only while a list is shown; with a page open this is a no-op.
    if (!currentList || openPage)
        return;
    const int index = readBackend("menuIndex");
    if (index < 0 || index >= currentList->items.size())
        return;
    const QSharedPointer<MenuItem> entry = currentList->items.at(index);
    if (entry->type == SubmenuEntry) {
        const MenuListPtr child = qSharedPointerCast<Submenu>(entry)->list;
        // A Submenu with a null list is inert: nothing is pushed and the list stays.
        if (child) {
            // The parent's highlighted entry is saved so backMenu can restore it.
            indexStack.append(index);
            currentList = child;
            currentList->populate(dataStore, this, backend);
            drawMenu(0);
        }
    } else {
        // Any other type is a page; openSubPage saves the list's menuIndex itself.
        openSubPage(qSharedPointerCast<MenuPage>(entry), false);
    }
    // After opening a page with noTimeout, timeoutArmed is false and no new time-out starts.
    if (timeoutArmed)
        emit startMenuTimeout();
}

void MenuHandler::openSubPage(MenuPagePtr page, bool back)
{
    writeBackend("openDropdown", -1);
    writeBackend("digit", -1);
    int start = 0;
    if (back) {
        // Back: pops the row index openOption saved when the child page was opened, falling back
        // to row 0.
        start = popIndex(0);
    } else if (openPage) {
        // Forward from a page row: openOption has already pushed the row index, so only the page
        // is stacked.
        pageStack.append(openPage);
    } else {
        // Forward from a list: the highlighted entry is saved for backMenu.
        indexStack.append(readBackend("menuIndex"));
    }
    openPage = page;

    // The screen is chosen before populate; types 0 to 5 and any unlisted type fall to the colour
    // screen.
    switch (page->type) {
    case EditPage:
        emit enterEditMenu();
        break;
    case LayoutPage:
        emit enterPreviewMenu();
        break;
    case ChannelSelectPage:
        emit enterSubSelectMenu();
        break;
    case EventLogPage:
        emit enterEventLogs();
        break;
    default:
        emit enterColourMenu();
        break;
    }

    // Populated before the start row is clamped, since populate may rebuild the row list.
    page->populate(dataStore, this, backend);
    // Channel-select pages open on the row their index field points to; others clamp, e.g. a saved
    // row 5 on a page now of 3 rows opens on row 2, and a page with no rows gets -1.
    if (page->type == ChannelSelectPage)
        start = page->index ? *page->index : 0;
    else
        start = std::min(start, rowCount() - 1);
    drawEditMenu(start);
    // Starts the data refresh; onDataTick keeps it running while a page is open.
    dataTimer->start();

    timeoutArmed = !page->noTimeout;
    if (timeoutArmed)
        emit startMenuTimeout();
    else
        emit stopMenuTimeout();
}

void MenuHandler::backMenu()
{
    // A time-out can come while a row is open: it is closed first, with its own index.
    dropOpenRow();

    // With a page open, its exit runs, then either the page below reopens or the list it was
    // opened from is shown.
    if (openPage) {
        openPage->exit(dataStore, this, backend);
        if (!pageStack.isEmpty()) {
            // Reopened with back set, so the row that led to the closed page is highlighted again.
            openSubPage(pageStack.takeLast(), true);
            return;
        }
        // The last page is closed; the list below is redrawn further down with the entry saved
        // when the page was opened.
        openPage.reset();
        timeoutArmed = true;
        dataTimer->stop();
    } else {
        // On a list, back with nothing saved or no parent is the way out of the menu.
        if (indexStack.isEmpty() || !currentList || !currentList->parentList
            || !*currentList->parentList) {
            emit exitMenu();
            return;
        }
        // The parent's entry index is popped below to restore its highlight.
        currentList = *currentList->parentList;
        timeoutArmed = true;
    }
    // Covers a page that was open with no list behind it.
    if (!currentList) {
        emit exitMenu();
        return;
    }
    currentList->populate(dataStore, this, backend);
    drawMenu(popIndex(0));
    emit startMenuTimeout();
}

void MenuHandler::openOption()
{
    const int index = readBackend("menuIndex");
    // Saved before the row is checked; closeDropDown, or openSubPage when coming back from a row's
    // page, pops it later.
    indexStack.append(index);
    const QSharedPointer<MenuPageItem> row = rowAt(index);
    if (!row) {
        // No page, no rows, or a highlight outside them: nothing to open.
        emit cancelTransition();
        return;
    }
    // Marks the row open; for a page row openSubPage resets it to -1 again.
    writeBackend("openDropdown", index);
    switch (row->kind) {
    case RowDropdown:
        openDropDown();
        break;
    case RowNumeric:
        openNumeric();
        break;
    case RowPage:
        openSubPage(qSharedPointerCast<MenuPageItemPage>(row)->page, false);
        break;
    default:
        break;
    }
    if (timeoutArmed)
        emit startMenuTimeout();
}

void MenuHandler::openDropDown()
{
    emit Dropdown();
    const QSharedPointer<MenuPageItem> row = openRow();
    const auto dropdown = qSharedPointerCast<MenuPageItemDropdown>(row);
    // The row's current value is taken as the index of its chosen option.
    const int current = row->currentValue(dataStore, this, backend);
    // A value outside the options highlights no option and runs no feedback.
    if (current < 0 || current >= dropdown->options.size()) {
        writeBackend("menuIndex", -1);
        return;
    }
    writeBackend("menuIndex", current);
    // A copy: the feedback may rebuild the rows that hold the option.
    const MenuOptionFeedback feedback = dropdown->options.at(current).Feedback;
    feedback(dataStore, backend, this);
}

void MenuHandler::openNumeric()
{
    emit Numeric();
    const auto numeric = qSharedPointerCast<MenuPageItemNumeric>(openRow());
    // Starts on position digits - 1; step wraps positions over digits plus decimals, e.g. 3 digits
    // and 1 decimal give positions 0 to 3 and start on 2.
    writeBackend("menuIndex", numeric->digits - 1);
    // editValue holds the stored value until openDigit shows it.
    editValue = numeric->currentValue(dataStore, this, backend);
}

void MenuHandler::openDigit()
{
    const QSharedPointer<MenuPageItem> row = openRow();
    if (!row || row->kind != RowNumeric)
        return;
    const auto numeric = qSharedPointerCast<MenuPageItemNumeric>(row);
    // While a numeric row is open, menuIndex is the highlighted digit position; it is saved and
    // becomes the open digit.
    const int position = readBackend("menuIndex");
    indexStack.append(position);
    writeBackend("digit", position);
    // From here menuIndex holds the value under edit, time rows in shown form.
    writeBackend("menuIndex",
                 numeric->time
                     ? MenuNumbers::timeShown(editValue, numeric->digits, numeric->decimals)
                     : editValue);
    // The feedback can change editValue through its reference, but menuIndex already holds the
    // value written above.
    numeric->Feedback(dataStore, backend, this, editValue);
}

void MenuHandler::saveSetting()
{
    const QSharedPointer<MenuPageItem> row = openRow();
    if (!row)
        return;
    // On an open dropdown menuIndex is the highlighted option; on an open digit it is the edited
    // value.
    const int index = readBackend("menuIndex");
    if (row->kind == RowDropdown) {
        const auto dropdown = qSharedPointerCast<MenuPageItemDropdown>(row);
        if (index < 0 || index >= dropdown->options.size())
            return;
        // Copied before the call, as with the feedback in openDropDown.
        const MenuOptionSelect select = dropdown->options.at(index).select;
        select(dataStore, this);
    } else if (row->kind == RowNumeric) {
        const int digit = readBackend("digit");
        // Without an open digit there is no value to save.
        if (digit < 0)
            return;
        const auto numeric = qSharedPointerCast<MenuPageItemNumeric>(row);
        // Time rows convert the shown value back to seconds before storing.
        editValue = numeric->time
            ? MenuNumbers::timeSeconds(index, numeric->digits, numeric->decimals)
            : index;
        numeric->setValue(dataStore, this, editValue);
        writeBackend("digit", -1);
        // Returns to position editing, restoring the position openDigit pushed.
        writeBackend("menuIndex", popIndex(digit));
    }
}

void MenuHandler::closeDropDown()
{
    // Pops the row index openOption saved; without one, the open row itself or row 0 is
    // highlighted.
    const int row = popIndex(std::max(readBackend("openDropdown"), 0));
    // Redrawn so the row shows its new value.
    if (openPage)
        drawEditMenu(row);
    writeBackend("openDropdown", -1);
    writeBackend("digit", -1);
}

void MenuHandler::incrementMenuIndex()
{
    step(true);
}

void MenuHandler::decrementMenuIndex()
{
    step(false);
}

// menuIndex means something different in each state, checked in this order: an open digit (the
// value), an open row (option or digit position), a page (row) or a list (entry).
void MenuHandler::step(bool down)
{
    const int index = readBackend("menuIndex");
    const QSharedPointer<MenuPageItem> row = openRow();
    int next = down ? index + 1 : index - 1;

    if (readBackend("digit") >= 0 && row && row->kind == RowNumeric) {
        stepDigitValue(*qSharedPointerCast<MenuPageItemNumeric>(row), down);
    } else if (readBackend("openDropdown") >= 0) {
        if (row && row->kind == RowDropdown) {
            const auto dropdown = qSharedPointerCast<MenuPageItemDropdown>(row);
            const int count = int(dropdown->options.size());
            // Wraps at both ends, e.g. 4 options at index 3 going down gives 0.
            if (down && next >= count)
                next = 0;
            else if (!down && next < 0)
                next = count - 1;
            writeBackend("menuIndex", next);
            if (next >= 0 && next < dropdown->options.size()) {
                const MenuOptionFeedback feedback = dropdown->options.at(next).Feedback;
                feedback(dataStore, backend, this);
            }
        } else if (row && row->kind == RowNumeric) {
            const auto numeric = qSharedPointerCast<MenuPageItemNumeric>(row);
            // Positions cover integer and decimal digits together.
            const int count = numeric->digits + numeric->decimals;
            if (down && next >= count)
                next = 0;
            else if (!down && next < 0)
                next = count - 1;
            writeBackend("menuIndex", next);
        }
    } else if (openPage) {
        const int count = rowCount();
        bool wrapped = false;
        if (down && next >= count) {
            next = 0;
            wrapped = true;
        } else if (!down && next < 0) {
            next = count - 1;
            wrapped = true;
        }
        // A colour page with a named colour chosen has nothing to edit below its first row.
        const QSharedPointer<MenuPageItem> colourRow = rowAt(0);
        // Checked on the moves that land below row 0: down without wrapping or up with wrapping.
        // E.g. with 10 choices the names are 0 to 5; a current value of 3 keeps the highlight on
        // row 0, while 9 (Custom) lets it move.
        if (isColourPage(openPage->type) && colourRow && colourRow->kind == RowDropdown
            && (down ? !wrapped : wrapped)) {
            const int current = colourRow->currentValue(dataStore, this, backend);
            const int choices
                = int(qSharedPointerCast<MenuPageItemDropdown>(colourRow)->options.size());
            if (current < choices - kColourChoicesAfterNames)
                next = 0;
        }
        writeBackend("menuIndex", next);
    } else if (currentList) {
        const int count = int(currentList->items.size());
        if (down && next >= count)
            next = 0;
        else if (!down && next < 0)
            next = count - 1;
        writeBackend("menuIndex", next);
    }
    if (timeoutArmed)
        emit startMenuTimeout();
}

void MenuHandler::stepDigitValue(const MenuPageItemNumeric &row, bool down)
{
    const MenuNumbers::Field field = fieldOf(row);
    // menuIndex holds the value under edit; time rows are stepped in seconds.
    int value = readBackend("menuIndex");
    if (row.time)
        value = MenuNumbers::timeSeconds(value, row.digits, row.decimals);
    const int position = readBackend("digit");
    // stepDigit gets the whole value and the digit position; the down key passes false as its last
    // argument.
    int next = MenuNumbers::stepDigit(field, position, value, !down);
    // A copy: the feedback may rebuild the row list that holds the row.
    const MenuNumericFeedback feedback = row.Feedback;
    const int digits = row.digits;
    const int decimals = row.decimals;
    const bool time = row.time;
    // The feedback may adjust next through its reference before it is shown.
    feedback(dataStore, backend, this, next);
    if (time)
        next = MenuNumbers::timeShown(next, digits, decimals);
    writeBackend("menuIndex", next);
}

void MenuHandler::drawMenu(int index)
{
    if (!currentList)
        return;
    // A pending redraw request populates the list once before its titles are read.
    if (needsPopulate) {
        currentList->populate(dataStore, this, backend);
        needsPopulate = false;
    }
    QStringList titles;
    for (qsizetype i = 0; i < currentList->items.size(); ++i)
        titles << currentList->items.at(i)->title;
    // The highlight is written before the model is emitted.
    writeBackend("menuIndex", index);
    emit backend->menuModelEmitted(currentList->title, titles);
}

QVariantMap MenuHandler::rowMap(const QSharedPointer<MenuPageItem> &row)
{
    QVariantMap map;
    map.insert(QStringLiteral("name"), row->label);
    // Every row reports its current value as active; time rows replace it below with the shown
    // form.
    const int active = row->currentValue(dataStore, this, backend);
    map.insert(QStringLiteral("active"), active);
    switch (row->kind) {
    case RowNumeric: {
        const auto numeric = qSharedPointerCast<MenuPageItemNumeric>(row);
        map.insert(QStringLiteral("type"), QStringLiteral("numeric"));
        // The view's keys differ from the fields: digits go out as tens, decimals as decimal.
        map.insert(QStringLiteral("tens"), numeric->digits);
        map.insert(QStringLiteral("decimal"), numeric->decimals);
        map.insert(QStringLiteral("unit"), numeric->unit);
        map.insert(QStringLiteral("allownegative"), numeric->allownegative);
        map.insert(QStringLiteral("time"), numeric->time);
        if (numeric->time)
            map.insert(QStringLiteral("active"),
                       MenuNumbers::timeShown(active, numeric->digits, numeric->decimals));
        break;
    }
    case RowDropdown: {
        const auto dropdown = qSharedPointerCast<MenuPageItemDropdown>(row);
        QVariantList options;
        for (const MenuPageItemOption &option : std::as_const(dropdown->options))
            options << option.value;
        map.insert(QStringLiteral("type"), QStringLiteral("dropdown"));
        map.insert(QStringLiteral("options"), options);
        break;
    }
    case RowPage: {
        const auto link = qSharedPointerCast<MenuPageItemPage>(row);
        // A page row is drawn as a one-option dropdown whose option is the summary from Current.
        map.insert(QStringLiteral("type"), QStringLiteral("dropdown"));
        map.insert(QStringLiteral("options"),
                   QVariantList { link->Current(dataStore, backend, this) });
        break;
    }
    default:
        break;
    }
    return map;
}

void MenuHandler::drawEditMenu(int nextIndex)
{
    if (!openPage)
        return;
    // Held here: a populate may replace the open page.
    const MenuPagePtr page = openPage;
    if (needsPopulate) {
        page->populate(dataStore, this, backend);
        needsPopulate = false;
    }
    // Data rows are drawn after any populate, so they reflect the same rebuild as the rows below.
    drawDataMenu();

    // By index over the live list: a callback may change it while it is drawn.
    QList<QVariantMap> maps;
    if (page->items) {
        for (qsizetype i = 0; i < page->items->size(); ++i) {
            const QSharedPointer<MenuPageItem> row = page->items->at(i);
            maps << rowMap(row);
        }
    }
    // Types 7 to 10 use the edit model; colour pages first get the three colour presets.
    if (page->type >= EditPage && page->type <= EventLogPage) {
        emit backend->menuEditModelEmitted(page->title, maps);
    } else {
        writeBackend("preset1", dataStore->GetColourPreset(PRESET1));
        writeBackend("preset2", dataStore->GetColourPreset(PRESET2));
        writeBackend("preset3", dataStore->GetColourPreset(PRESET3));
        emit backend->menuColourModelEmitted(page->title, maps);
    }
    // Written after the model so the highlight applies to the new rows.
    writeBackend("menuIndex", nextIndex);
}

void MenuHandler::drawDataMenu()
{
    if (!openPage) {
        // A tick with no page open ends the refresh.
        dataTimer->stop();
        return;
    }
    const MenuPagePtr page = openPage;
    QList<QVariantMap> maps;
    // A page without data rows emits an empty list.
    if (page->data) {
        for (qsizetype i = 0; i < page->data->size(); ++i) {
            const QSharedPointer<MenuPageDataItem> row = page->data->at(i);
            maps << QVariantMap { { QStringLiteral("name"), row->label },
                                  { QStringLiteral("data"),
                                    row->value(dataStore, this, backend) } };
        }
    }
    emit backend->menuDataModelEmitted(maps);
}

void MenuHandler::onDataTick()
{
    drawDataMenu();
    // Restarted only while a page is open, since the timer fires once per start.
    if (openPage)
        dataTimer->start();
}

void MenuHandler::RecieveTimer(unsigned short time)
{
    // The time is handed to MenuInterface first, then the open page is redrawn in place with its
    // highlight kept.
    MenuInterface::RecieveTimer(time);
    if (openPage)
        drawEditMenu(readBackend("menuIndex"));
}

void MenuHandler::RemoteDisplay(s_RemoteDisplay display)
{
    // greetNew runs only when MenuInterface::RemoteDisplay returns true for this display.
    if (MenuInterface::RemoteDisplay(display))
        RemoteDisplays::greetNew(this, display);
    // Nothing is drawn before the menu is first entered.
    if (!currentList)
        return;
    // On a page only the data rows are redrawn; the edit rows and highlight stay.
    if (openPage)
        drawDataMenu();
    else
        drawMenu(readBackend("menuIndex"));
}

void MenuHandler::RemoteDisplaySerial(eSenderId id, unsigned char instance, QString serial)
{
    MenuInterface::RemoteDisplaySerial(id, instance, std::move(serial));
    if (!currentList)
        return;
    // Unlike RemoteDisplay, the edit rows are redrawn as well as the data rows, keeping the
    // highlight.
    if (openPage)
        drawEditMenu(readBackend("menuIndex"));
    else
        drawMenu(readBackend("menuIndex"));
}

void MenuHandler::redrawNow()
{
    needsPopulate = true;
    // On a page drawEditMenu runs the populate and clears the flag; on a list the populate runs
    // here, and drawMenu, seeing the flag still set, runs it again before clearing it.
    if (openPage) {
        drawEditMenu(readBackend("menuIndex"));
    } else if (currentList) {
        currentList->populate(dataStore, this, backend);
        drawMenu(readBackend("menuIndex"));
    }
}
