/*
 * Builds the row objects that the menu pages share: one-option action dropdowns, page links,
 * dropdowns of fixed texts, on/off dropdowns and read-only data rows. Each call returns a new row
 * held by a QSharedPointer, and onOffRow is choiceRow over the two texts kOn and kOff.
 */
#include "menu/MenuRowBuilders.h"

namespace MenuRowBuilders {

QSharedPointer<MenuPageItemDropdown> actionRow(const QString &label, const QString &optionText,
                                               MenuOptionFeedback act)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    row->kind = RowDropdown;
    MenuPageItemOption option;
    option.value = optionText;
    // Only Feedback is set, so select stays at its default.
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

QSharedPointer<MenuPageItemDropdown> choiceRow(const QString &label, const QStringList &texts,
                                               MenuRowValue current,
                                               std::function<void(DataStore *, int)> choose)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    row->kind = RowDropdown;
    row->currentValue = std::move(current);
    for (int i = 0; i < texts.size(); ++i) {
        MenuPageItemOption option;
        option.value = texts.at(i);
        // Each option captures its own index and a copy of choose, so option i always passes i,
        // whatever the list later becomes.
        option.select = [choose, i](DataStore *store, MenuHandler *) { choose(store, i); };
        row->options << option;
    }
    return row;
}

QSharedPointer<MenuPageItemDropdown> onOffRow(const QString &label,
                                              std::function<bool(DataStore *)> isOn,
                                              std::function<void(DataStore *, bool)> set)
{
    // Option order matters: index 0 is kOn, so isOn true shows 0 and choosing 0 calls set(store,
    // true), while index 1 sets false.
    return choiceRow(
        label, { kOn, kOff },
        [isOn](DataStore *store, MenuHandler *, Backend *) { return isOn(store) ? 0 : 1; },
        [set](DataStore *store, int option) { set(store, option == 0); });
}

QSharedPointer<MenuPageDataItem> dataRow(const QString &label, MenuDataText value)
{
    auto row = QSharedPointer<MenuPageDataItem>::create();
    row->label = label;
    // The value function is kept as given and only called when the row is drawn.
    row->value = std::move(value);
    return row;
}

} // namespace MenuRowBuilders
