// Page layouts: the cell count of a page and the rectangles its cells sit in.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"
#include "data/JsonRead.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// This adds 2π to a negative atan2 result, mapping angles into the range 0 to 2π.
constexpr double kTwoPi = 6.283185307179586;
// Angles are measured around the point (6, 6) in layout units.
constexpr double kGridCentre = 6.0;

// One rectangle while the layout is being ordered.
struct RectEntry
{
    // The original "x y spanX spanY" text, kept so the sorted output is the same strings.
    QString rectangle;
    double centreX = 0;
    double centreY = 0;
    double angle = 0;
};

double numberOrZero(const QString &part)
{
    bool ok = false;
    const double value = part.toDouble(&ok);
    // An unparsable part counts as 0.
    return ok ? value : 0.0;
}

void setRectangle(Backend::Cell &cell, const QStringList &parts)
{
    // The caller must pass at least four parts. The rectangles from sortByAngle always have
    // exactly four.
    cell.x = JsonRead::decimal(parts.at(0));
    cell.y = JsonRead::decimal(parts.at(1));
    cell.spanX = JsonRead::decimal(parts.at(2));
    cell.spanY = JsonRead::decimal(parts.at(3));
}

} // namespace

int DataStore::GetCellCount(int page)
{
    QJsonArray pages, fields;
    QJsonObject pageObject;
    // An unknown page reports zero cells.
    if (!ConfigHandler::GetPageDef(m_config, page, pages, pageObject, fields))
        return 0;
    return ConfigHandler::GetFieldCount(pageObject);
}

QList<QString> DataStore::sortByAngle(const QList<QString> &rectangles)
{
    QList<RectEntry> entries;
    for (const QString &text : rectangles) {
        const QStringList parts = text.split(QLatin1Char(' '));
        // Any entry without exactly four space-separated parts is dropped. For example, " 6 0 6 6"
        // (a space after a comma) splits into five parts.
        if (parts.size() != 4)
            continue;
        RectEntry entry;
        entry.rectangle = text;
        // The centre is x plus half the span. For example, "0 0 6 6" centres at (3, 3), giving
        // atan2(-3, -3) + 2π ≈ 3.93.
        entry.centreX = numberOrZero(parts[0]) + numberOrZero(parts[2]) / 2;
        entry.centreY = numberOrZero(parts[1]) + numberOrZero(parts[3]) / 2;
        // Rows grow downwards, so a larger angle lies further counter-clockwise on screen.
        entry.angle = std::atan2(entry.centreY - kGridCentre, entry.centreX - kGridCentre);
        if (entry.angle < 0)
            entry.angle += kTwoPi;
        entries << entry;
    }
    if (entries.isEmpty())
        return {};

    // This sorts by descending angle, and stable_sort keeps the input order for ties. For a 2×2
    // grid of 6-unit squares, the angles are top-right 5.50, top-left 3.93, bottom-left 2.36 and
    // bottom-right 0.79.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RectEntry &a, const RectEntry &b) { return a.angle > b.angle; });

    // Start at the top-left rectangle, or the one nearest the top-left corner.
    qsizetype start = -1;
    for (qsizetype i = 0; i < entries.size() && start < 0; ++i) {
        // The first rectangle at x=0, y=0 in sorted order starts the list. In the 2×2 example the
        // result runs top-left, bottom-left, bottom-right, top-right.
        if (entries[i].rectangle.startsWith(QLatin1String("0 0 ")))
            start = i;
    }
    if (start < 0) {
        double nearest = std::numeric_limits<double>::infinity();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Distance is measured from the centre to the origin. On a tie, the earlier entry
            // wins.
            const double distance = std::hypot(entries[i].centreX, entries[i].centreY);
            if (distance < nearest) {
                nearest = distance;
                start = i;
            }
        }
    }

    QList<QString> ordered;
    for (qsizetype i = 0; i < entries.size(); ++i)
        ordered << entries[(start + i) % entries.size()].rectangle;
    return ordered;
}

void DataStore::announcePage(int page, QList<Backend::Cell> day, QList<Backend::Cell> night)
{
    // Live values are computed once for the day set and copied by index into the night set. Both
    // sets then carry the same readings, though only the active one is emitted.
    day = withLiveValues(std::move(day), true);
    for (int i = 0; i < day.size() && i < night.size(); ++i) {
        night[i].heading = day[i].heading;
        night[i].dataString = day[i].dataString;
        night[i].dataVal = day[i].dataVal;
    }
    const QList<Backend::Cell> &shown = IsNightModeActive() ? night : day;
    // Page -1 is the MOB page.
    if (page == -1)
        emit MOBPageUpdate(GetShowMOB(), shown);
    else
        emit ConfigUpdate(shown);
}

void DataStore::SetPageLayout(int page, QString layout)
{
    QList<Backend::Cell> day = ConfigHandler::GetCellDefinitions(m_config, page);
    QList<Backend::Cell> night = ConfigHandler::GetNightModeCellDefinitions(m_config, page);
    // Cell i takes the i-th rectangle in sorted order, not the i-th in the layout text.
    const QList<QString> rectangles = sortByAngle(layout.split(QLatin1Char(',')));

    // A cell without a rectangle of its own keeps the one it has.
    for (int i = 0; i < day.size() && i < rectangles.size(); ++i) {
        const QStringList parts = rectangles[i].split(QLatin1Char(' '));
        setRectangle(day[i], parts);
        // A night list shorter than the day list leaves the extra day cells with no night
        // counterpart to update.
        if (i < night.size())
            setRectangle(night[i], parts);
    }
    ConfigHandler::SetFields(m_config, page, day, night);
    SaveConfig();
    announcePage(page, std::move(day), std::move(night));
}

void DataStore::SetCellCount(int page, int count, QString layout)
{
    // A negative count is treated as zero, which empties the page.
    count = qMax(count, 0);
    QList<Backend::Cell> day = ConfigHandler::GetCellDefinitions(m_config, page);
    QList<Backend::Cell> night = ConfigHandler::GetNightModeCellDefinitions(m_config, page);
    const int before = int(day.size());

    if (before < count) {
        Backend::Cell fresh;
        // New cells start with no channel, shown as channel -1.
        fresh.channel = { -1 };
        // A page without cells gives its new cells the record's own colours.
        if (!day.isEmpty()) {
            fresh.colourBackground = day.first().colourBackground;
            fresh.colourHeading = day.first().colourHeading;
            fresh.colourData = day.first().colourData;
            fresh.colourMisc = day.first().colourMisc;
        }
        while (day.size() < count)
            day << fresh;
        // The night set is padded on its own, so a night list that was already shorter also grows
        // to the count.
        while (night.size() < count)
            night << fresh;
    } else if (count < before) {
        day = day.mid(0, count);
        night = night.mid(0, count);
    }
    ConfigHandler::SetFields(m_config, page, day, night);

    // When the day count changed, SetPageLayout saves and announces with the new rectangles.
    // Otherwise this method does both itself.
    if (day.size() != before) {
        SetPageLayout(page, layout);
        return;
    }
    SaveConfig();
    announcePage(page, std::move(day), std::move(night));
}
