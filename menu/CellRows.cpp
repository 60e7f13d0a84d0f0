#include "menu/CellRows.h"

#include "data/DataStore.h"
#include "menu/MenuHandler.h"

namespace CellRows {

QSharedPointer<MenuPageItemDropdown> actionRow(const QString &label, const QString &optionText,
                                               MenuOptionFeedback act)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    row->kind = RowDropdown;
    MenuPageItemOption option;
    option.value = optionText;
    option.Feedback = std::move(act);
    row->options << option;
    return row;
}

QSharedPointer<MenuPageItemPage> pageRow(const QString &label, const MenuPagePtr &page)
{
    auto row = QSharedPointer<MenuPageItemPage>::create();
    row->label = label;
    row->kind = RowPage;
    row->page = page;
    return row;
}

int editedPage(DataStore *store, MenuHandler *menu)
{
    return store->GetActivePage(menu->GetMOB());
}

} // namespace CellRows
