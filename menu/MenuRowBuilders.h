#pragma once

// Builders of the row shapes that recur across the menu's pages.

#include "menu/MenuDefines.h"

#include <QStringList>

#include <functional>

namespace MenuRowBuilders {

// The on and off options of two-choice rows, drawn as a tick and a cross.
inline const QString kOn = QStringLiteral("\ue013");
inline const QString kOff = QStringLiteral("\ue014");

// A one-option dropdown that acts as soon as it is opened: the option's Feedback does
// the work, its select nothing.
QSharedPointer<MenuPageItemDropdown> actionRow(const QString &label, const QString &optionText,
                                               MenuOptionFeedback act);
// A page link that shows no text beside its label.
QSharedPointer<MenuPageItemPage> pageRow(const QString &label, const MenuPagePtr &page);
// A dropdown of the given texts; choosing option i runs choose(store, i).
QSharedPointer<MenuPageItemDropdown> choiceRow(const QString &label, const QStringList &texts,
                                               MenuRowValue current,
                                               std::function<void(DataStore *, int)> choose);
// An on/off dropdown over a setting: option 0 (on) while isOn is true.
QSharedPointer<MenuPageItemDropdown> onOffRow(const QString &label,
                                              std::function<bool(DataStore *)> isOn,
                                              std::function<void(DataStore *, bool)> set);
// A read-only data row.
QSharedPointer<MenuPageDataItem> dataRow(const QString &label, MenuDataText value);

} // namespace MenuRowBuilders
