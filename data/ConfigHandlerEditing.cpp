// Page and cell editing of the document.

#include "data/ConfigHandler.h"

#include "data/ColourText.h"
#include "data/ConfigCellEdit.h"
#include "data/JsonRead.h"

#include <cmath>

using ConfigCellEdit::editCell;

namespace {

// Keys shared by the editors below. Each names one entry in the document.
const QString kPages = QStringLiteral("pagedefinitions");
const QString kFields = QStringLiteral("fielddefinitions");
const QString kRules = QStringLiteral("rules");
const QString kNight = QStringLiteral("nightmode");
const QString kChannels = QStringLiteral("channelnumber");

// Takes rules by value and returns the edited copy. Every object rule gets a one-element channel
// array, and non-object entries stay as they are.
QJsonArray rulesWithChannel(QJsonArray rules, int channel)
{
    for (int i = 0; i < rules.size(); ++i) {
        if (!rules.at(i).isObject())
            continue;
        QJsonObject rule = rules.at(i).toObject();
        rule.insert(kChannels, QJsonArray { channel });
        rules[i] = rule;
    }
    return rules;
}

// Converts each entry with toInt, so an entry that is not a number becomes 0.
QJsonArray channelArray(const QVariantList &channels)
{
    QJsonArray array;
    for (const QVariant &channel : channels)
        array << channel.toInt();
    return array;
}

// Joins the four values with single blanks, so posParts reads back exactly four parts.
QString rectangle(const Backend::Cell &cell)
{
    return QStringLiteral("%1 %2 %3 %4").arg(cell.x).arg(cell.y).arg(cell.spanX).arg(cell.spanY);
}

// Writes each rule as a full object. Colours are written from the resolved QColor values, so a
// rule read from a preset reference is stored as colour text. The channel is written as a plain
// number.
QJsonArray ruleArray(const QList<Backend::Rule> &rules)
{
    QJsonArray array;
    for (const Backend::Rule &rule : rules) {
        array << QJsonObject {
            { QStringLiteral("channelnumber"), rule.channel },
            { QStringLiteral("condition"), ConfigHandler::conditionToString.value(rule.condition) },
            { QStringLiteral("value"), rule.value },
            { QStringLiteral("backgroundcolour"), ColourText::write(rule.colourBackground) },
            { QStringLiteral("misccolour"), ColourText::write(rule.colourMisc) },
            { QStringLiteral("headingcolour"), ColourText::write(rule.colourHeading) },
            { QStringLiteral("fontcolour"), ColourText::write(rule.colourData) },
        };
    }
    return array;
}

// Compares the rules pairwise in order, so the same rules in a different order count as different.
bool sameRules(const QList<Backend::Rule> &a, const QList<Backend::Rule> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].channel != b[i].channel || a[i].condition != b[i].condition
            || a[i].value != b[i].value || a[i].colourBackground != b[i].colourBackground
            || a[i].colourHeading != b[i].colourHeading || a[i].colourData != b[i].colourData
            || a[i].colourMisc != b[i].colourMisc)
            return false;
    }
    return true;
}

// Compares the int values, so entries that convert to the same integer count as equal.
bool sameChannels(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].toInt() != b[i].toInt())
            return false;
    }
    return true;
}

// A bar without a limit has none in the file either (NaN never equals itself).
bool sameLimit(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// NaN stands for "no limit", and the key is then left out.
void insertLimit(QJsonObject &field, const QString &key, double value)
{
    if (!std::isnan(value))
        field.insert(key, value);
}

// Builds the day field from the cell alone, so the field holds only the keys written here.
// "graphtype" is written only for graph cells, and the limits only for bar cells.
QJsonObject dayField(const Backend::Cell &day)
{
    QJsonObject field {
        { kChannels, channelArray(day.channel) },
        { QStringLiteral("fontcolour"), ColourText::write(day.colourData) },
        { QStringLiteral("headingcolour"), ColourText::write(day.colourHeading) },
        { QStringLiteral("backgroundcolour"), ColourText::write(day.colourBackground) },
        { QStringLiteral("misccolour"), ColourText::write(day.colourMisc) },
        { QStringLiteral("type"), ConfigHandler::cellTypeToString.value(day.type) },
        { QStringLiteral("pos"), rectangle(day) },
        { kRules, ruleArray(day.rules) },
    };
    if (day.type == Backend::GRAPH)
        field.insert(QStringLiteral("graphtype"),
                     ConfigHandler::graphPeriodToString.value(day.graphperiod));
    if (day.type == Backend::BAR) {
        insertLimit(field, QStringLiteral("max"), day.max);
        insertLimit(field, QStringLiteral("min"), day.min);
    }
    return field;
}

// Only what the night cell changes against the day cell.
QJsonObject nightDifferences(const Backend::Cell &day, const Backend::Cell &night)
{
    QJsonObject differences;
    if (!sameChannels(day.channel, night.channel))
        differences.insert(kChannels, channelArray(night.channel));
    // Pairs each colour key with a pointer to the Cell member it is compared through.
    const struct
    {
        const char *key;
        QColor Backend::Cell::*colour;
    } colours[] = {
        { "fontcolour", &Backend::Cell::colourData },
        { "headingcolour", &Backend::Cell::colourHeading },
        { "backgroundcolour", &Backend::Cell::colourBackground },
        { "misccolour", &Backend::Cell::colourMisc },
    };
    for (const auto &entry : colours) {
        if (day.*entry.colour != night.*entry.colour)
            differences.insert(QLatin1String(entry.key), ColourText::write(night.*entry.colour));
    }
    if (day.type != night.type)
        differences.insert(QStringLiteral("type"),
                           ConfigHandler::cellTypeToString.value(night.type));
    if (day.x != night.x || day.y != night.y || day.spanX != night.spanX
        || day.spanY != night.spanY)
        differences.insert(QStringLiteral("pos"), rectangle(night));
    // Guarded by the night type, so a night cell that is not a graph never writes "graphtype".
    if (night.type == Backend::GRAPH && night.graphperiod != day.graphperiod)
        differences.insert(QStringLiteral("graphtype"),
                           ConfigHandler::graphPeriodToString.value(night.graphperiod));
    // When either limit differs, both are written. For example, with day max 10 min 0 and night
    // max 20 min 0, the night gets max 20 and min 0. A NaN limit is still left out.
    if (night.type == Backend::BAR
        && (!sameLimit(night.max, day.max) || !sameLimit(night.min, day.min))) {
        insertLimit(differences, QStringLiteral("max"), night.max);
        insertLimit(differences, QStringLiteral("min"), night.min);
    }
    if (!sameRules(day.rules, night.rules))
        differences.insert(kRules, ruleArray(night.rules));
    return differences;
}

} // namespace

// Puts fields into the page copy and stores it. Page -1 goes to "mobpage". Any other page outside
// the given array is dropped without a write.
void ConfigHandler::StorePageDef(QJsonObject &config, int page, QJsonArray pages,
                                 QJsonObject pageObject, const QJsonArray &fields)
{
    pageObject.insert(kFields, fields);
    if (page == -1) {
        config.insert(QStringLiteral("mobpage"), pageObject);
        return;
    }
    if (page < 0 || page >= pages.size())
        return;
    pages[page] = pageObject;
    config.insert(kPages, pages);
}

// A cell index outside fields drops the write, and the page is not stored either.
void ConfigHandler::StoreCellDef(QJsonObject &config, int page, int cell, const QJsonArray &pages,
                                 const QJsonObject &pageObject, QJsonArray fields,
                                 const QJsonObject &field)
{
    if (cell < 0 || cell >= fields.size())
        return;
    fields[cell] = field;
    StorePageDef(config, page, pages, pageObject, fields);
}

// Appends a page holding one 12 by 12 cell and returns its index. A document without a page array
// returns -1. The new page's "pagenumber" equals its position, which is the old page count.
int ConfigHandler::AddPage(QJsonObject &config, bool dark)
{
    const QJsonValue pagesValue = config.value(kPages);
    if (!pagesValue.isArray())
        return -1;
    QJsonArray pages = pagesValue.toArray();
    const int index = int(pages.size());
    const QString background = dark ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
    const QString foreground = dark ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
    const QJsonObject cell {
        { kChannels, -1 },
        { QStringLiteral("pos"), QStringLiteral("0 0 12 12") },
        { QStringLiteral("backgroundcolour"), background },
        { QStringLiteral("fontcolour"), foreground },
        { QStringLiteral("headingcolour"), foreground },
        { QStringLiteral("misccolour"), foreground },
    };
    pages << QJsonObject {
        { QStringLiteral("pagenumber"), index },
        { QStringLiteral("numberoffields"), 1 },
        { QStringLiteral("bordercolour"), QStringLiteral("#7f7f7f") },
        { kFields, QJsonArray { cell } },
    };
    config.insert(kPages, pages);
    config.insert(QStringLiteral("numberofpages"), int(pages.size()));
    return index;
}

// An index outside the array removes nothing, but "numberofpages" is still rewritten from the
// array size.
void ConfigHandler::DeletePage(QJsonObject &config, int page)
{
    const QJsonValue pagesValue = config.value(kPages);
    if (!pagesValue.isArray())
        return;
    QJsonArray pages = pagesValue.toArray();
    if (page >= 0 && page < pages.size())
        pages.removeAt(page);
    config.insert(kPages, pages);
    config.insert(QStringLiteral("numberofpages"), int(pages.size()));
}

void ConfigHandler::SetActivePage(int page, QJsonObject &config)
{
    config.insert(QStringLiteral("activepage"), page);
}

// The cell's rules, day and night, are moved to the new channel along with the cell. A night
// "channelnumber", if present, is not changed.
void ConfigHandler::SetChannel(QJsonObject &config, int page, int cell, int channel)
{
    editCell(config, page, cell, [channel](QJsonObject &field) {
        field.insert(kChannels, QJsonArray { channel });
        if (field.value(kRules).isArray())
            field.insert(kRules, rulesWithChannel(field.value(kRules).toArray(), channel));
        if (field.value(kNight).isObject()) {
            QJsonObject night = field.value(kNight).toObject();
            if (night.value(kRules).isArray()) {
                night.insert(kRules, rulesWithChannel(night.value(kRules).toArray(), channel));
                field.insert(kNight, night);
            }
        }
    });
}

void ConfigHandler::SetCellType(QJsonObject &config, int page, int cell, Backend::CellType type)
{
    editCell(config, page, cell, [type](QJsonObject &field) {
        field.insert(QStringLiteral("type"), cellTypeToString.value(type));
    });
}

void ConfigHandler::SetGraphPeriod(QJsonObject &config, int page, int cell, GraphPeriod period)
{
    editCell(config, page, cell, [period](QJsonObject &field) {
        field.insert(QStringLiteral("graphtype"), graphPeriodToString.value(period));
    });
}

void ConfigHandler::SetCellMax(QJsonObject &config, int page, int cell, double value)
{
    editCell(config, page, cell,
             [value](QJsonObject &field) { field.insert(QStringLiteral("max"), value); });
}

void ConfigHandler::SetCellMin(QJsonObject &config, int page, int cell, double value)
{
    editCell(config, page, cell,
             [value](QJsonObject &field) { field.insert(QStringLiteral("min"), value); });
}

// Rebuilds the whole field array of the page from day. Night cells are paired by position, and any
// night cells beyond the day list are ignored. A field gets a night object only when it differs
// from the day field. "numberoffields" is set to the day count.
void ConfigHandler::SetFields(QJsonObject &config, int page, const QList<Backend::Cell> &day,
                              const QList<Backend::Cell> &night)
{
    QJsonArray pages, oldFields;
    QJsonObject pageObject;
    if (!GetPageDef(config, page, pages, pageObject, oldFields))
        return;

    QJsonArray fields;
    for (int i = 0; i < day.size(); ++i) {
        QJsonObject field = dayField(day.at(i));
        if (i < night.size()) {
            const QJsonObject differences = nightDifferences(day.at(i), night.at(i));
            if (!differences.isEmpty())
                field.insert(kNight, differences);
        }
        fields << field;
    }
    pageObject.insert(QStringLiteral("numberoffields"), int(day.size()));
    StorePageDef(config, page, pages, pageObject, fields);
}
