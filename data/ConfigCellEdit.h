#pragma once

// Helpers shared by the ConfigHandler files that read and edit cells; not part of
// ConfigHandler's interface.

#include "data/ConfigHandler.h"

namespace ConfigCellEdit {

// Where a colour kind is stored: its key in a cell or rule, "splashbackground" in
// "splashscreen", and "bordercolour" of the page for the border and any other value.
[[nodiscard]] inline QString colourKey(cellColour colour)
{
    switch (colour) {
    case HEADING_COLOUR:
        return QStringLiteral("headingcolour");
    case FONT_COLOUR:
        return QStringLiteral("fontcolour");
    case BACKGROUND_COLOUR:
        return QStringLiteral("backgroundcolour");
    case MISC_COLOUR:
        return QStringLiteral("misccolour");
    case SPLASH_COLOUR:
        return QStringLiteral("splashbackground");
    case BORDER_COLOUR:
        break;
    }
    return QStringLiteral("bordercolour");
}

// Finds one field by page and cell, lets edit(field, pageObject) change copies of
// both and stores them back; nothing happens when the lookup fails.
template<typename Edit> void editCellAndPage(QJsonObject &config, int page, int cell, Edit edit)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    if (!ConfigHandler::GetCellDef(config, page, cell, pages, pageObject, fields, field))
        return;
    edit(field, pageObject);
    ConfigHandler::StoreCellDef(config, page, cell, pages, pageObject, fields, field);
}

// The same for an edit of the field alone.
template<typename Edit> void editCell(QJsonObject &config, int page, int cell, Edit edit)
{
    editCellAndPage(config, page, cell,
                    [&edit](QJsonObject &field, QJsonObject &) { edit(field); });
}

} // namespace ConfigCellEdit
