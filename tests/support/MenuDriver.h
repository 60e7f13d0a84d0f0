#pragma once

// The real menu controller behind the real application state machine, driven by key
// presses as the keypad reader reports them, on fake timers. What the controller tells
// the state machine and publishes to the views lands, in order, in one timeline.

#include "menu/MenuDefines.h"
#include "menu/MenuHandler.h"
#include "tests/support/StateMachineRig.h"

#include <QJsonObject>

#include <functional>
#include <memory>

class MenuDriver : public MachineParts
{
public:
    // config: the store's "config.json"; the default is two pages of one text cell each.
    explicit MenuDriver(const QJsonObject &config = StateMachineRig::pagesOf({ 1, 1 }));
    ~MenuDriver();
    MenuDriver(const MenuDriver &) = delete;
    MenuDriver &operator=(const MenuDriver &) = delete;

    // Runs keys separated by blanks: P U D M (page, up, down, menu) and +N (N ms pass).
    void press(const QString &keys);

    [[nodiscard]] Backend::State state() const;
    [[nodiscard]] int menuIndex() const;
    [[nodiscard]] int openDropdown() const;
    [[nodiscard]] int digit() const;
    // The title of what the menu shows, and its entries or rows as published last.
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QStringList entries() const { return m_entries; }
    [[nodiscard]] QList<QVariantMap> rows() const { return m_rows; }

    std::unique_ptr<MenuHandler> menu;
    std::unique_ptr<QMLStateMachine> machine;

private:
    void record();

    QString m_title;
    QStringList m_entries;
    QList<QVariantMap> m_rows;
};

// A page of the given rows placed into a list of the tree for one test, and taken out
// again at its end.
class ScopedMenuPage
{
public:
    ScopedMenuPage(const MenuListPtr &list, int position, const MenuPagePtr &page);
    ~ScopedMenuPage();
    ScopedMenuPage(const ScopedMenuPage &) = delete;
    ScopedMenuPage &operator=(const ScopedMenuPage &) = delete;

    MenuPagePtr page;

private:
    MenuListPtr m_list;
};

// Rows for test pages: a dropdown of option texts whose current option and choices are
// kept in `current`; a numeric row whose value is kept in `value`.
QSharedPointer<MenuPageItemDropdown> dropdownRow(const QString &label, const QStringList &options,
                                                 int *current, Timeline *timeline = nullptr);
QSharedPointer<MenuPageItemNumeric> numericRow(const QString &label, int digits, int decimals,
                                               int *value, Timeline *timeline = nullptr);
