#pragma once

// Row builders shared by the cell and page menu files.

#include "menu/MenuDefines.h"

namespace CellRows {
// A one-option dropdown that acts as soon as it is opened: the option's Feedback does
// the work, its select nothing.
QSharedPointer<MenuPageItemDropdown> actionRow(const QString &label, const QString &optionText,
                                               MenuOptionFeedback act);
// A page link that shows no text beside its label.
QSharedPointer<MenuPageItemPage> pageRow(const QString &label, const MenuPagePtr &page);
// The edited page: the shown page, or the man-overboard page while it is shown.
[[nodiscard]] int editedPage(DataStore *store, MenuHandler *menu);
} // namespace CellRows
