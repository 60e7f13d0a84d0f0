#include "menu/MenuHandler.h"

#include "app/Backend.h"
#include "data/DataStore.h"

#include <QVariant>

namespace {
// GetCurrentPageType() while a list, not a page, is shown.
constexpr int kListShown = 6;
} // namespace

MenuHandler::MenuHandler(Backend *backend, DataStore *store, QObject *parent)
    : QObject(parent)
    , backend(backend)
    , dataStore(store)
{
}

int MenuHandler::GetCurrentPageType()
{
    return kListShown;
}

int MenuHandler::GetCurrentCell()
{
    return backend->property("cellIndex").toInt();
}

bool MenuHandler::GetMOB()
{
    return backend->property("MOB").toBool();
}

void MenuHandler::redraw()
{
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

void MenuHandler::enterRoot()
{
    writeBackend("menuIndex", 0);
    writeBackend("openDropdown", -1);
    writeBackend("digit", -1);
    timeoutArmed = true;
    emit startMenuTimeout();
}

void MenuHandler::enterMenu()
{
    enterRoot();
}

void MenuHandler::enterCellEditMenu()
{
    enterRoot();
}

void MenuHandler::enterSubMenu()
{
    // A list without entries opens nothing.
}

void MenuHandler::backMenu()
{
    // Nothing is open above the root: the page key leaves the menu.
    emit exitMenu();
}

void MenuHandler::openOption()
{
    // No page is open, so there is no row to open.
    emit cancelTransition();
}

void MenuHandler::openDigit()
{
}

void MenuHandler::closeDropDown()
{
    writeBackend("openDropdown", -1);
    writeBackend("digit", -1);
}

void MenuHandler::saveSetting()
{
}

void MenuHandler::incrementMenuIndex()
{
    if (timeoutArmed)
        emit startMenuTimeout();
}

void MenuHandler::decrementMenuIndex()
{
    if (timeoutArmed)
        emit startMenuTimeout();
}

void MenuHandler::RecieveTimer(unsigned short time)
{
    Q_UNUSED(time);
}

void MenuHandler::RemoteDisplay(s_RemoteDisplay display)
{
    Q_UNUSED(display);
}

void MenuHandler::RemoteDisplaySerial(eSenderId id, unsigned char instance, QString serial)
{
    Q_UNUSED(id);
    Q_UNUSED(instance);
    Q_UNUSED(serial);
}

void MenuHandler::redrawNow()
{
    needsPopulate = true;
}
