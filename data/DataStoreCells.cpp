// Cells of a page as they are shown now, and the per-cell readers of the menus.

#include "data/DataStore.h"

#include "data/ColourText.h"
#include "data/ConfigHandler.h"

namespace {

// A cell without a channel shows as "no channel".
int firstChannel(const Backend::Cell &cell)
{
    // Only the first entry of the cell's channel list counts; any later entries are ignored here.
    return cell.channel.isEmpty() ? -1 : cell.channel.constFirst().toInt();
}

} // namespace

// Works on its own copy of the list. For each cell it overwrites the heading with the long title
// form and the text with the channel text, which reads as kNoValueText once the value has aged.
// The number is overwritten only when withNumber is set.
QList<Backend::Cell> DataStore::withLiveValues(QList<Backend::Cell> cells, bool withNumber)
{
    for (Backend::Cell &cell : cells) {
        const int channel = firstChannel(cell);
        cell.heading = GetChannelTitle(channel, false);
        cell.dataString = GetChannelText(channel);
        if (withNumber)
            cell.dataVal = GetChannelData(channel);
    }
    return cells;
}

QList<Backend::Cell> DataStore::GetCellDefinitions(int page)
{
    // The two definition sets differ only in layout and colours. Both get the same live channel
    // values.
    return withLiveValues(IsNightModeActive()
                              ? ConfigHandler::GetNightModeCellDefinitions(m_config, page)
                              : ConfigHandler::GetCellDefinitions(m_config, page),
                          true);
}

QList<Backend::Cell> DataStore::GetMOBDefinitions()
{
    // MOB cells keep their configured dataVal; only the heading and text come live.
    return withLiveValues(ConfigHandler::GetMOBCellDefinitions(m_config, IsNightModeActive()),
                          false);
}

int DataStore::GetChannel(int page, int cell)
{
    // Builds the whole page, live values included, just to read one channel. An out-of-range cell
    // gives -1, the same as a cell with no channel.
    const QList<Backend::Cell> cells = GetCellDefinitions(page);
    if (cell < 0 || cell >= cells.size())
        return -1;
    return firstChannel(cells.at(cell));
}

Backend::CellType DataStore::GetCellType(int page, int cell)
{
    return ConfigHandler::GetCellType(m_config, page, cell);
}

GraphPeriod DataStore::GetGraphPeriod(int page, int cell)
{
    return ConfigHandler::GetGraphPeriod(m_config, page, cell);
}

double DataStore::GetBarMax(int page, int cell)
{
    return ConfigHandler::GetCellMax(m_config, page, cell);
}

double DataStore::GetBarMin(int page, int cell)
{
    return ConfigHandler::GetCellMin(m_config, page, cell);
}

QList<Backend::Rule> DataStore::GetRules(int page, int cell, bool night)
{
    return ConfigHandler::GetRules(m_config, page, cell, night);
}

QString DataStore::GetColourName(int page, int cell, cellColour kind, bool night, int rule)
{
    return ConfigHandler::GetColour(m_config, page, cell, kind, night, rule);
}

QColor DataStore::GetColour(int page, int cell, cellColour kind, bool night, int rule)
{
    const QString text = ConfigHandler::GetColour(m_config, page, cell, kind, night, rule);
    // A preset reference resolves to the preset's current colour. GetColourName returns the raw
    // stored text, so a reference still shows as a reference there.
    if (const std::optional<colourPreset> preset = ColourText::referencedPreset(text))
        return GetColourPreset(*preset);
    return ColourText::parse(text, QColor(Qt::white));
}

QColor DataStore::GetColourPreset(colourPreset preset)
{
    // White is the fallback whenever the config has no usable colour for the preset.
    return ConfigHandler::GetColourPreset(m_config, preset, QColor(Qt::white));
}
