// The colour rules pages of a cell (day and night alike, by `nightmode`) and the page
// that clears a cell's night settings.

#include "menu/CellPages.h"

#include "app/Backend.h"
#include "data/DataStore.h"
#include "menu/CellRows.h"
#include "menu/DevicePages.h"
#include "menu/MenuHandler.h"
#include "menu/MenuNumbers.h"
#include "menu/MenuRowBuilders.h"

using CellRows::editedPage;
using MenuRowBuilders::actionRow;
using MenuRowBuilders::pageRow;

namespace {

// "Add Rule" does nothing once a cell has this many rules.
constexpr int kMostRules = 5;
// The rule page rows before the misc colour row of a cell that is not a text cell.
constexpr int kMiscRulePosition = 4;

// These row lists are built once by buildRuleRows. RulesEntries keeps "Add Rule" at index 0, and
// populateRules rewrites the rest each time the page opens.
MenuRows RulesEntries;
MenuRows EditRulesEntries;
MenuRows DeleteRuleEntries;
MenuRows ClearNightEntries;
// Serves as the built-once flag of buildRuleRows. It is moved in or out of EditRulesEntries
// according to the cell type.
QSharedPointer<MenuPageItemPage> RulePageMiscColour;

struct RuleTarget
{
    int page;
    int cell;
};

RuleTarget target(DataStore *store, MenuHandler *menu)
{
    // The page comes from editedPage, and the cell is the menu's current cell.
    return { editedPage(store, menu), menu->GetCurrentCell() };
}

// The rule being edited; false when `currentRule` names none of the cell's rules.
bool editedRule(DataStore *store, MenuHandler *menu, Backend::Rule &rule)
{
    const RuleTarget at = target(store, menu);
    const QList<Backend::Rule> rules = store->GetRules(at.page, at.cell, nightmode);
    // currentRule is -1 outside a rule page, so edits read nothing there.
    if (currentRule < 0 || currentRule >= rules.size())
        return false;
    rule = rules.at(currentRule);
    return true;
}

MenuPageItemOption conditionOption(const QString &text, Backend::Condition condition)
{
    MenuPageItemOption option;
    option.value = text;
    // The condition is written to rule currentRule of the edited cell, in the day or night set
    // chosen by nightmode.
    option.select = [condition](DataStore *store, MenuHandler *menu) {
        const RuleTarget at = target(store, menu);
        store->SetRuleCondition(at.page, at.cell, currentRule, condition, nightmode);
    };
    return option;
}

void buildRuleRows()
{
    // This keeps a second call, from rules() or clearNightMode(), from rebuilding rows the pages
    // already point at.
    if (RulePageMiscColour)
        return;
    RulesEntries = {
        actionRow(QStringLiteral("Add Rule"), QString(),
                  [](DataStore *store, Backend *, MenuHandler *menu) {
                      const RuleTarget at = target(store, menu);
                      // A rule is added only while there are fewer than five; the menu is redrawn
                      // only when it grows.
                      if (store->GetRules(at.page, at.cell, nightmode).size() < kMostRules) {
                          store->AddRule(at.page, at.cell, nightmode);
                          menu->redraw();
                      }
                      emit menu->cancelTransition();
                  }),
    };

    auto condition = QSharedPointer<MenuPageItemDropdown>::create();
    condition->label = QStringLiteral("Condition");
    condition->kind = RowDropdown;
    condition->options << conditionOption(QStringLiteral("Equal ="), Backend::EQUAL)
                       << conditionOption(QStringLiteral("Greater >"), Backend::GREATER_THAN)
                       << conditionOption(QStringLiteral("Less <"), Backend::LESS_THAN);
    // Maps the condition to the option order above: GREATER_THAN 1, LESS_THAN 2, and EQUAL or
    // anything else 0, which is also the answer when no rule is edited.
    condition->currentValue = [](DataStore *store, MenuHandler *menu, Backend *) {
        Backend::Rule rule;
        if (!editedRule(store, menu, rule))
            return 0;
        switch (rule.condition) {
        case Backend::LESS_THAN:
            return 2;
        case Backend::GREATER_THAN:
            return 1;
        default:
            return 0;
        }
    };

    auto value = QSharedPointer<MenuPageItemNumeric>::create();
    value->label = QStringLiteral("Value");
    value->kind = RowNumeric;
    // Two decimals make the row's integer hundredths: a value of 12.345 shows as toScaled 1234,
    // and setValue turns 1234 back into 12.34.
    value->decimals = 2;
    value->digits = 4;
    value->allownegative = true;
    value->currentValue = [](DataStore *store, MenuHandler *menu, Backend *) {
        Backend::Rule rule;
        return editedRule(store, menu, rule) ? MenuNumbers::toScaled(rule.value, 2) : 0;
    };
    value->setValue = [](DataStore *store, MenuHandler *menu, int hundredths) {
        const RuleTarget at = target(store, menu);
        store->SetRuleValue(at.page, at.cell, currentRule, hundredths / 100.0, nightmode);
    };

    RulePageMiscColour
        = pageRow(QStringLiteral("Misc Colour"),
                  DevicePages::colourPage(QStringLiteral("Misc Colour"), MiscColour));

    // The page holds a pointer to DeleteRuleEntries, so the rows filled in below are the ones it
    // shows.
    PageFields remove { QStringLiteral("Remove Rule") };
    remove.items = &DeleteRuleEntries;
    DeleteRuleEntries = {
        actionRow(QStringLiteral("Cancel"), QString(),
                  [](DataStore *, Backend *, MenuHandler *menu) {
                      emit menu->cancelTransition();
                      emit menu->backMenuSignal();
                  }),
        actionRow(QStringLiteral("Confirm"), QString(),
                  [](DataStore *store, Backend *, MenuHandler *menu) {
                      const RuleTarget at = target(store, menu);
                      store->RemoveRule(at.page, at.cell, currentRule, nightmode);
                      emit menu->cancelTransition();
                      // Out of "Remove Rule", then out of the removed rule's page.
                      emit menu->backMenuSignal();
                      emit menu->backMenuSignal();
                  }),
    };

    EditRulesEntries = {
        condition,
        value,
        pageRow(QStringLiteral("Title Colour"),
                DevicePages::colourPage(QStringLiteral("Title Colour"), TitleColour)),
        pageRow(QStringLiteral("Data Colour"),
                DevicePages::colourPage(QStringLiteral("Data Colour"), DataColour)),
        pageRow(QStringLiteral("Background Colour"),
                DevicePages::colourPage(QStringLiteral("Background Colour"), BackgroundColour)),
        pageRow(QStringLiteral("Remove Rule"), makePage(remove)),
    };

    ClearNightEntries = {
        actionRow(QStringLiteral("Cancel"), QString(),
                  [](DataStore *, Backend *, MenuHandler *menu) {
                      emit menu->cancelTransition();
                      emit menu->backMenuSignal();
                  }),
        actionRow(QStringLiteral("Confirm"), QString(),
                  [](DataStore *store, Backend *, MenuHandler *menu) {
                      const RuleTarget at = target(store, menu);
                      // This clears the cell's night settings, then leaves as the comment below
                      // describes.
                      store->ClearNightMode(at.page, at.cell);
                      emit menu->cancelTransition();
                      // Out of "Clear Night Mode", then out of the night list, whose
                      // parent ends night-mode editing.
                      emit menu->backMenuSignal();
                      emit menu->backMenuSignal();
                  }),
    };
}

QString miscTitle(Backend::CellType type)
{
    // populateRules never asks for a TEXT cell. Any type other than ANALOGUE or GRAPH falls to the
    // default.
    switch (type) {
    case Backend::ANALOGUE:
        return QStringLiteral("Pointer Colour");
    case Backend::GRAPH:
        return QStringLiteral("Axis Markers Colour");
    default:
        return QStringLiteral("Bar Border Colour");
    }
}

MenuPagePtr rulePage(int rule)
{
    // Rules are numbered from 1 on screen: rule 0 is titled "Rule 1".
    PageFields fields { QStringLiteral("Rule %1").arg(rule + 1) };
    fields.items = &EditRulesEntries;
    // Entering the page points the shared EditRulesEntries at this rule, and leaving sets -1 so
    // editedRule fails.
    fields.populate = [rule](DataStore *, MenuHandler *, Backend *) { currentRule = rule; };
    fields.exit = [](DataStore *, MenuHandler *, Backend *) { currentRule = -1; };
    return makePage(fields);
}

void populateRules(DataStore *store, MenuHandler *menu, Backend *)
{
    const RuleTarget at = target(store, menu);
    const qsizetype count = store->GetRules(at.page, at.cell, nightmode).size();
    // Everything after "Add Rule" is dropped, then one link is added per rule; three rules give
    // Add Rule, Rule 1, Rule 2, Rule 3.
    RulesEntries.erase(RulesEntries.begin() + 1, RulesEntries.end());

    // The misc row is removed first so it is never listed twice. It is reinserted at index 4,
    // after Condition, Value, Title and Data Colour, ahead of Background Colour.
    EditRulesEntries.removeAll(RulePageMiscColour);
    const Backend::CellType type = store->GetCellType(at.page, at.cell);
    if (type != Backend::TEXT) {
        RulePageMiscColour->label = miscTitle(type);
        // The colour page's title follows the label, which depends on the cell type.
        RulePageMiscColour->page->title = RulePageMiscColour->label;
        EditRulesEntries.insert(kMiscRulePosition, RulePageMiscColour);
    }

    for (int i = 0; i < count; ++i)
        RulesEntries << pageRow(QStringLiteral("Rule %1").arg(i + 1), rulePage(i));
}

} // namespace

namespace CellPages {

MenuPagePtr rules()
{
    // The rows are built on the first call of either page builder.
    buildRuleRows();
    PageFields fields { QStringLiteral("Rules") };
    fields.items = &RulesEntries;
    fields.populate = populateRules;
    return makePage(fields);
}

MenuPagePtr clearNightMode()
{
    buildRuleRows();
    PageFields fields { QStringLiteral("Clear Night Mode") };
    // This page has no populate; its Confirm acts on the cell the menu has open.
    fields.items = &ClearNightEntries;
    return makePage(fields);
}

} // namespace CellPages
