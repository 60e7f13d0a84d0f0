/*
 * Fakes a data store whose pages the test sets directly, while channel titles, texts and values
 * come from the real store's getters. Stored cells hold only their layout and channel, and live
 * fills in the channel data whenever cells are handed out, so signals and getters show current
 * values. Setting a page or the MOB page, changing the active page and a configuration update emit
 * the signals the real store would.
 */
#include "tests/support/FakeCellStore.h"

#include <QStringList>

FakeCellStore::FakeCellStore() = default;

QList<Backend::Cell> FakeCellStore::page(const QString &layout, const QList<int> &channels)
{
    QList<Backend::Cell> cells;
    // For example, "0 0 4 4,4 0 4 4" gives two cells; a missing number reads as 0 and a missing
    // channel as -1.
    const QStringList rectangles = layout.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < rectangles.size(); ++i) {
        const QStringList numbers = rectangles.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Backend::Cell cell;
        cell.index = i;
        cell.channel = { channels.value(i, -1) };
        cell.x = numbers.value(0).toInt();
        cell.y = numbers.value(1).toInt();
        cell.spanX = numbers.value(2).toInt();
        cell.spanY = numbers.value(3).toInt();
        cells.append(cell);
    }
    return cells;
}

QList<Backend::Cell> FakeCellStore::nineCells(const QList<int> &channels)
{
    return page(QStringLiteral("0 0 4 4,4 0 4 4,8 0 4 4,0 4 4 4,4 4 4 4,8 4 4 4,"
                               "0 8 4 4,4 8 4 4,8 8 4 4"),
                channels);
}

void FakeCellStore::setPage(int page, const QList<Backend::Cell> &cells)
{
    // Any pages below the one being set are added empty, so the index exists.
    while (m_pages.size() <= page)
        m_pages.append(QList<Backend::Cell>());
    m_pages[page] = cells;
    announcePage();
}

void FakeCellStore::setMOBPage(bool show, const QList<Backend::Cell> &cells)
{
    m_showMOB = show;
    m_mobCells = cells;
    emit MOBPageUpdate(m_showMOB, live(m_mobCells));
}

void FakeCellStore::announcePage()
{
    emit ConfigUpdate(GetCellDefinitions(m_activePage));
}

QList<Backend::Cell> FakeCellStore::live(QList<Backend::Cell> cells)
{
    for (Backend::Cell &cell : cells) {
        // Cells with no channel, or with -1, keep their stored text.
        const int channel = cell.channel.value(0, -1).toInt();
        if (channel < 0)
            continue;
        cell.heading = GetChannelTitle(channel, false);
        cell.dataString = GetChannelText(channel);
        cell.dataVal = GetChannelData(channel);
    }
    return cells;
}

QList<Backend::Cell> FakeCellStore::GetCellDefinitions(int page)
{
    // -1 is the MOB page, which GetActivePage returns while that page is shown.
    if (page == -1)
        return GetMOBDefinitions();
    return live(m_pages.value(page));
}

QList<Backend::Cell> FakeCellStore::GetMOBDefinitions()
{
    return live(m_mobCells);
}

void FakeCellStore::SetActivePage(unsigned char page)
{
    // An out-of-range or unchanged page emits nothing.
    if (page >= m_pages.size() || page == m_activePage)
        return;
    m_activePage = page;
    announcePage();
    emit PageChange(m_activePage);
}

void FakeCellStore::SetNextActivePage()
{
    // Wraps after the last page: with three pages, page 2 goes to 0. m_pages starts with one page
    // and only grows, so the modulo never divides by zero.
    SetActivePage((m_activePage + 1) % m_pages.size());
}

qint8 FakeCellStore::GetActivePage(bool mob)
{
    return mob && m_showMOB ? -1 : qint8(m_activePage);
}

void FakeCellStore::SetOrientation(Qt::ScreenOrientation orientation)
{
    m_orientation = orientation;
}

void FakeCellStore::UpdateConfig(QJsonDocument)
{
    emit MOBPageUpdate(m_showMOB, GetMOBDefinitions());
    announcePage();
}
