// Adding, deleting and switching pages; editing a cell's channel, type, span and range.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"

#include <algorithm>

namespace {
// AddPage refuses once the page count reaches this limit.
constexpr int kMostPages = 8;
}

void DataStore::announceEdit(int page, int shownPage)
{
    // The config is saved before any signal. A normal page edit re-emits shownPage, so editing a
    // page that is not displayed still refreshes the displayed one.
    SaveConfig();
    if (page == -1)
        emit MOBPageUpdate(GetShowMOB(), GetMOBDefinitions());
    else
        emit ConfigUpdate(GetCellDefinitions(shownPage));
}

bool DataStore::AddPage()
{
    if (GetNumberPages() >= kMostPages)
        return false;
    const int index = ConfigHandler::AddPage(m_config, IsMenuThemeDark());
    // No page list: index -1 asks for page 255, which falls back to page 0.
    SetActivePage(static_cast<unsigned char>(index));
    SaveConfig();
    // A negative index returns false, even though the active page has already been changed and the
    // config saved.
    return index >= 0;
}

bool DataStore::DeletePage(int page)
{
    if (GetNumberPages() <= 1)
        return false;
    ConfigHandler::DeletePage(m_config, page);
    // The view moves to the page before the deleted one, or stays on 0. ConfigUpdate is emitted
    // explicitly because SetActivePage does nothing when the number is unchanged, for example when
    // deleting page 0 while on page 0.
    SetActivePage(static_cast<unsigned char>(page > 0 ? page - 1 : page));
    emit ConfigUpdate(GetCellDefinitions(m_activePage));
    SaveConfig();
    return true;
}

void DataStore::SetActivePage(unsigned char page)
{
    // Out-of-range pages fall back to page 0.
    if (page >= GetNumberPages())
        page = 0;
    // An unchanged page causes no save and no signals.
    if (page == m_activePage)
        return;
    m_activePage = page;
    writeSetting(Settings::cCurrentPage, int(page));
    ConfigHandler::SetActivePage(page, m_config);
    SaveConfig();
    emit ConfigUpdate(GetCellDefinitions(page));
    emit PageChange(page);
}

void DataStore::SetNextActivePage()
{
    int next = m_activePage + 1;
    if (next >= GetNumberPages())
        next = 0;
    SetActivePage(static_cast<unsigned char>(next));
}

void DataStore::SetPreviousActivePage()
{
    const int shown = GetActivePage(false);
    // From page 0 this wraps to the last page. std::max keeps the result at 0 if the page count is
    // 0.
    const int previous = shown > 0 ? shown - 1 : GetNumberPages() - 1;
    SetActivePage(static_cast<unsigned char>(std::max(previous, 0)));
}

qint8 DataStore::GetActivePage(bool mob)
{
    if (mob && GetShowMOB())
        return -1;
    // A stale index is reset to 0 here, without saving or emitting anything.
    if (m_activePage >= GetNumberPages()) {
        m_activePage = 0;
        return 0;
    }
    return static_cast<qint8>(m_activePage);
}

void DataStore::SetChannel(int page, int cell, int channel)
{
    ConfigHandler::SetChannel(m_config, page, cell, channel);
    // This reads m_activePage directly, without the clamping that GetActivePage(false) applies
    // elsewhere.
    announceEdit(page, m_activePage);
}

void DataStore::SetCellType(int page, int cell, Backend::CellType type)
{
    ConfigHandler::SetCellType(m_config, page, cell, type);
    announceEdit(page, GetActivePage(false));
}

void DataStore::SetGraphPeriod(int page, int cell, GraphPeriod period)
{
    ConfigHandler::SetGraphPeriod(m_config, page, cell, period);
    announceEdit(page, GetActivePage(false));
}

void DataStore::SetBarMax(int page, int cell, double value)
{
    ConfigHandler::SetCellMax(m_config, page, cell, value);
    announceEdit(page, GetActivePage(false));
}

void DataStore::SetBarMin(int page, int cell, double value)
{
    ConfigHandler::SetCellMin(m_config, page, cell, value);
    announceEdit(page, GetActivePage(false));
}
