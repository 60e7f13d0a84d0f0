// Colours, user presets and colour rules of the cells, the page border and the
// screensaver, by day and by night.

#include "data/DataStore.h"

#include "data/ColourText.h"
#include "data/ConfigHandler.h"

void DataStore::SetColour(int page, int cell, cellColour kind, QColor colour, bool night, int rule)
{
    ConfigHandler::SetColour(m_config, page, kind == BORDER_COLOUR ? 0 : cell, kind, colour, night,
                             rule);
    if (kind == SPLASH_COLOUR) {
        SaveConfig();
        reloadSplash();
        return;
    }
    announceEdit(page, m_activePage);
}

void DataStore::SetColourToPreset(int page, int cell, cellColour kind, colourPreset preset,
                                  bool night, int rule)
{
    // The border belongs to the page: whichever cell the menu still has selected, the
    // preset reaches it, as a plain border colour does.
    ConfigHandler::SetColourToPreset(m_config, page, kind == BORDER_COLOUR ? 0 : cell, kind, preset,
                                     night, rule);
    if (kind == SPLASH_COLOUR)
        reloadSplash();
    announceEdit(page, m_activePage);
}

void DataStore::SetColourPreset(int page, int cell, cellColour kind, QColor colour, bool night,
                                int rule)
{
    // A colour that refers to a preset changes the preset, and with it every colour
    // that refers to it; the reference itself stays.
    const QString stored = ConfigHandler::GetColour(m_config, page, cell, kind, night, rule);
    if (const std::optional<colourPreset> preset = ColourText::referencedPreset(stored)) {
        ConfigHandler::SetColourPreset(m_config, *preset, colour);
        if (kind == SPLASH_COLOUR)
            reloadSplash();
    } else {
        SetColour(page, cell, kind, colour, night, rule);
    }
    announceEdit(page, m_activePage);
}

void DataStore::AddRule(int page, int cell, bool night)
{
    ConfigHandler::AddRule(m_config, page, cell, night);
    announceEdit(page, GetActivePage(false));
}

void DataStore::RemoveRule(int page, int cell, int rule, bool night)
{
    ConfigHandler::RemoveRule(m_config, page, cell, rule, night);
    announceEdit(page, GetActivePage(false));
}

void DataStore::SetRuleCondition(int page, int cell, int rule, Backend::Condition condition,
                                 bool night)
{
    ConfigHandler::SetRuleCondition(m_config, page, cell, rule, condition, night);
    announceEdit(page, GetActivePage(false));
}

void DataStore::SetRuleValue(int page, int cell, int rule, double value, bool night)
{
    ConfigHandler::SetRuleValue(m_config, page, cell, rule, value, night);
    announceEdit(page, GetActivePage(false));
}

void DataStore::ClearNightMode(int page, int cell)
{
    ConfigHandler::ClearNightModeCellDefinitions(m_config, page, cell);
    announceEdit(page, GetActivePage(false));
}
