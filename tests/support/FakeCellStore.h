#pragma once

#include "data/DataStore.h"

#include <QList>
#include <QString>

// A data store whose pages are set by the test instead of read from the configuration.
// Channel values and titles are the real store's; the page operations that the back
// end, the views and start-up use are faked, and announce pages as the real store does.
class FakeCellStore : public DataStore
{
    Q_OBJECT

public:
    FakeCellStore();

    // A page of text cells laid out by rectangles "column row spanX spanY" separated by
    // commas, showing the channels in order (-1 for none).
    [[nodiscard]] static QList<Backend::Cell> page(const QString &layout,
                                                   const QList<int> &channels);
    // Nine cells on a 3 by 3 layout of the 12 by 12 grid.
    [[nodiscard]] static QList<Backend::Cell> nineCells(const QList<int> &channels);

    // Sets the cells of a page; the shown page is announced again.
    void setPage(int page, const QList<Backend::Cell> &cells);
    void setMOBPage(bool show, const QList<Backend::Cell> &cells);
    // Sends the cells of the shown page as a configuration change does.
    void announcePage();

    QList<Backend::Cell> GetCellDefinitions(int page) override;
    QList<Backend::Cell> GetMOBDefinitions() override;
    int GetNumberPages() override { return int(m_pages.size()); }
    void SetActivePage(unsigned char page) override;
    void SetNextActivePage() override;
    qint8 GetActivePage(bool mob) override;
    bool GetShowMOB() override { return m_showMOB; }
    Qt::ScreenOrientation GetOrientation() override { return m_orientation; }
    void SetOrientation(Qt::ScreenOrientation orientation) override;
    void UpdateConfig(QJsonDocument document) override;

    Qt::ScreenOrientation m_orientation = Qt::LandscapeOrientation;

private:
    // The cells with the channels' current titles and texts, as the store hands them out.
    [[nodiscard]] QList<Backend::Cell> live(QList<Backend::Cell> cells);

    QList<QList<Backend::Cell>> m_pages { {} };
    QList<Backend::Cell> m_mobCells;
    bool m_showMOB = false;
    int m_activePage = 0;
};
