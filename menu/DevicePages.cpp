/*
 * Builds three of the display pages: Alarm, Screensaver, and Theme & Orientation. Each page is
 * made from a row list that lives in this unit. Most rows come from the onOffRow and choiceRow
 * builders, which tie an option index to a store getter and setter. The Screensaver list adds a
 * one-option toggle row and a link to its own colour page. Each page function makes a new page
 * record over the same list, so every record shares those row objects.
 */
#include "menu/DevicePages.h"

#include "app/Backend.h"
#include "data/DataStore.h"
#include "menu/DeviceRows.h"
#include "menu/MenuHandler.h"

namespace DevicePages {

namespace {

// Opening the row shows or hides the screensaver at once and leaves the menu; its one
// option tells which it will do.
QSharedPointer<MenuPageItemDropdown> makeToggleScreensaver()
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = QStringLiteral("Screensaver");
    row->kind = RowDropdown;
    MenuPageItemOption toggle;
    toggle.value = QStringLiteral("Show");
    // Runs when the row is opened. The screensaver is switched to the opposite of its current
    // state, then the pending transition is cancelled and the menu is left, so no option list is
    // ever shown.
    toggle.Feedback = [](DataStore *store, Backend *, MenuHandler *menu) {
        store->toggleSplash(!store->IsScreensaverActive());
        emit menu->cancelTransition();
        emit menu->exitMenu();
    };
    row->options << toggle;
    MenuPageItemDropdown *self = row.get();
    // The option label is rewritten on every read: "Hide" while the screensaver is active, "Show"
    // otherwise. Option 0 is always the one returned. self stays valid because ScreensaverEntries
    // keeps the row alive.
    row->currentValue = [self](DataStore *store, MenuHandler *, Backend *) {
        self->options[0].value
            = store->IsScreensaverActive() ? QStringLiteral("Hide") : QStringLiteral("Show");
        return 0;
    };
    return row;
}

QSharedPointer<MenuPageItemPage> makeScreensaverColourLink()
{
    auto row = QSharedPointer<MenuPageItemPage>::create();
    row->label = QStringLiteral("Screensaver Colour");
    row->kind = RowPage;
    row->page = colourPage(QStringLiteral("Screensaver Colour"), ScreensaverColour);
    return row;
}

MenuRows AlarmEntries {
    onOffRow(QStringLiteral("Show Alarms"), &DataStore::GetShowAlarm, &DataStore::SetShowAlarm),
    onOffRow(QStringLiteral("Alarm Relay"), &DataStore::GetSoundAlarm, &DataStore::SetSoundAlarm),
};

MenuRows ScreensaverEntries {
    makeToggleScreensaver(),
    makeScreensaverColourLink(),
    choiceRow(
        QStringLiteral("Screensaver Mode"),
        { QStringLiteral("Image"), QStringLiteral("Power Save") },
        [](DataStore *store, MenuHandler *, Backend *) {
            // Option 1 is Power Save and option 0 is Image; the setter turns the option back into
            // the same bool.
            return store->IsScreensaverInPowerSaveMode() ? 1 : 0;
        },
        [](DataStore *store, int option) { store->SetScreensaverMode(option == 1); }),
};

MenuRows MenuEntries {
    choiceRow(
        QStringLiteral("Menu Theme"), { QStringLiteral("Light"), QStringLiteral("Dark") },
        [](DataStore *store, MenuHandler *, Backend *) { return store->IsMenuThemeDark() ? 1 : 0; },
        [](DataStore *store, int option) { store->SetMenuTheme(option == 1); }),
    choiceRow(
        QStringLiteral("Orientation"), { QStringLiteral("Landscape"), QStringLiteral("Portrait") },
        [](DataStore *store, MenuHandler *, Backend *) {
            // Any stored orientation other than portrait shows as Landscape.
            return store->GetOrientation() == Qt::PortraitOrientation ? 1 : 0;
        },
        [](DataStore *store, int option) {
            store->SetOrientation(option == 1 ? Qt::PortraitOrientation : Qt::LandscapeOrientation);
        }),
};

} // namespace

MenuPagePtr alarm()
{
    return makePage({ QStringLiteral("Alarm"), EditPage, &AlarmEntries });
}

MenuPagePtr screensaver()
{
    return makePage({ QStringLiteral("Screensaver"), EditPage, &ScreensaverEntries });
}

MenuPagePtr themeAndOrientation()
{
    return makePage({ QStringLiteral("Theme & Orientation"), EditPage, &MenuEntries });
}

} // namespace DevicePages
