/*
 * Resolves which page the cell and page menus edit, using the man-overboard flag.
 */
#include "menu/CellRows.h"

#include "data/DataStore.h"
#include "menu/MenuHandler.h"

namespace CellRows {

int editedPage(DataStore *store, MenuHandler *menu)
{
    return store->GetActivePage(menu->GetMOB());
}

} // namespace CellRows
