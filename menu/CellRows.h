#pragma once

// What the cell and page menu files share.

#include "menu/MenuDefines.h"

namespace CellRows {
// The edited page: the shown page, or the man-overboard page while it is shown.
[[nodiscard]] int editedPage(DataStore *store, MenuHandler *menu);
} // namespace CellRows
