// The configuration document: validation, page and field lookups, enumeration texts.

#include "data/ConfigHandler.h"

#include "data/JsonRead.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// NaN is the fallback the min and max readers pass on and what they return when the cell is not
// found; test for it with std::isnan, since NaN compares unequal to everything, itself included.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Readers take the first text that matches, in the order of these tables.
struct TypeText
{
    const char *text;
    Backend::CellType type;
};
// Matching in GetCellType is exact and case-sensitive, so "Graph" is not found and reads as TEXT.
// A type whose text in cellTypeToString differed from its text here would be written and then read
// back as TEXT.
constexpr TypeText kCellTypes[] = {
    { "text", Backend::TEXT },
    { "graph", Backend::GRAPH },
    { "analogue", Backend::ANALOGUE },
    { "bar", Backend::BAR },
};

struct DialText
{
    const char *text;
    Backend::AnalogueOverride dial;
};
// Texts of "analoguetype"; GetAnalogueType gives Backend::NONE for any text not listed, including
// an absent key.
constexpr DialText kDials[] = {
    { "spd", Backend::SPEED },  { "dpt", Backend::DEPTH },     { "hdg", Backend::HEADING },
    { "awa", Backend::AWA },    { "twa", Backend::TWA },       { "clk", Backend::CLOCK },
    { "rud", Backend::RUDDER }, { "dir", Backend::DIRECTION }, { "prp", Backend::PROP },
    { "rpm", Backend::RPM },
};

struct PeriodText
{
    const char *text;
    GraphPeriod period;
};
// Texts of "graphtype"; an unlisted text reads as PERIOD_5MIN, the same value the lookup-failure
// overload returns.
constexpr PeriodText kPeriods[] = {
    { "5min", PERIOD_5MIN },       { "15min", PERIOD_15MIN }, { "hour", PERIOD_HOUR },
    { "halfday", PERIOD_HALFDAY }, { "day", PERIOD_DAY },     { "week", PERIOD_WEEK },
};

// Stops at the first missing key, so a single warning names only that key, even when several are
// absent. Only presence is tested: a key whose value is null still counts as present.
bool requireKeys(const QJsonObject &object, std::initializer_list<const char *> keys,
                 const char *message)
{
    for (const char *key : keys) {
        if (!object.contains(QLatin1String(key))) {
            qWarning() << message << QString::fromLatin1(key);
            return false;
        }
    }
    return true;
}

} // namespace

// Used for writing; reading goes through kCellTypes, whose order differs but whose texts agree.
const QMap<Backend::CellType, QString> ConfigHandler::cellTypeToString = {
    { Backend::TEXT, QStringLiteral("text") },
    { Backend::ANALOGUE, QStringLiteral("analogue") },
    { Backend::GRAPH, QStringLiteral("graph") },
    { Backend::BAR, QStringLiteral("bar") },
};

const QMap<GraphPeriod, QString> ConfigHandler::graphPeriodToString = {
    { PERIOD_5MIN, QStringLiteral("5min") }, { PERIOD_15MIN, QStringLiteral("15min") },
    { PERIOD_HOUR, QStringLiteral("hour") }, { PERIOD_HALFDAY, QStringLiteral("halfday") },
    { PERIOD_DAY, QStringLiteral("day") },   { PERIOD_WEEK, QStringLiteral("week") },
};

// Condition texts "lt", "eq" and "gt".
const QMap<Backend::Condition, QString> ConfigHandler::conditionToString = {
    { Backend::LESS_THAN, QStringLiteral("lt") },
    { Backend::EQUAL, QStringLiteral("eq") },
    { Backend::GREATER_THAN, QStringLiteral("gt") },
};

// The orientation default is inserted before the key check so that a document lacking only
// "orientation" still passes. The insert stays in the document even when a later check fails.
// Nothing else is written back to config.
bool ConfigHandler::IsValidConfig(QJsonObject &config)
{
    if (!config.contains(QLatin1String("orientation")))
        config.insert(QStringLiteral("orientation"), QStringLiteral("landscape"));

    if (!requireKeys(config,
                     { "orientation", "numberofpages", "pagedefinitions", "showalarm", "showmob",
                       "mobpage" },
                     "Config must contain property: "))
        return false;

    const QJsonValue pagesValue = config.value(QLatin1String("pagedefinitions"));
    if (!pagesValue.isArray()) {
        qWarning("Config expects array for property: pagedefinitions.");
        return false;
    }
    const QJsonArray pages = pagesValue.toArray();
    // The count is a minimum, not an exact size. With "numberofpages": 3, four definitions pass
    // and two fail. A missing count gives 0 here but 1 in GetPageCount.
    const int required = JsonRead::integer(config.value(QLatin1String("numberofpages")), 0);
    if (pages.size() < required) {
        qWarning() << "Config must have at least (" << required << ") page definitions.";
        return false;
    }
    // Every element is checked, including any beyond numberofpages. "mobpage" is only required to
    // exist; it is not validated.
    for (const QJsonValue &element : pages) {
        if (!element.isObject()) {
            qWarning("Each page definition must be a Json object.");
            return false;
        }
        // IsValidPage gets a copy, so anything it changes never reaches config.
        QJsonObject page = element.toObject();
        if (!IsValidPage(page))
            return false;
    }
    return true;
}

bool ConfigHandler::IsValidPage(QJsonObject &page)
{
    if (!requireKeys(page, { "pagenumber", "numberoffields", "fielddefinitions" },
                     "Each page definition must contain property: "))
        return false;

    const QJsonValue fieldsValue = page.value(QLatin1String("fielddefinitions"));
    if (!fieldsValue.isArray()) {
        qWarning("Config expects array for property: fielddefinitions.");
        return false;
    }
    const QJsonArray fields = fieldsValue.toArray();
    // As for pages: "numberoffields": 4 with five definitions passes, and with three definitions
    // it fails.
    const int required = JsonRead::integer(page.value(QLatin1String("numberoffields")), 0);
    if (fields.size() < required) {
        qWarning() << "Page must have at least (" << required << ") field definitions.";
        return false;
    }
    for (const QJsonValue &element : fields) {
        if (!element.isObject()) {
            qWarning("Each field definition must be a Json object.");
            return false;
        }
        QJsonObject field = element.toObject();
        if (!IsValidField(field))
            return false;
    }
    return true;
}

bool ConfigHandler::IsValidField(QJsonObject &field)
{
    // Only presence is checked; the types of "channelnumber" and "pos" are not.
    return requireKeys(field, { "channelnumber", "pos" },
                       "Each field definition must contain property: ");
}

int ConfigHandler::GetPageCount(const QJsonObject &config)
{
    // The fallback of 1 means a document without "numberofpages" still allows page 0 in
    // GetPageDef.
    return JsonRead::integer(config.value(QLatin1String("numberofpages")), 1);
}

int ConfigHandler::GetFieldCount(const QJsonObject &page)
{
    return JsonRead::integer(page.value(QLatin1String("numberoffields")), 0);
}

QJsonObject ConfigHandler::GetFieldDefinition(const QJsonObject &page, int index)
{
    const QJsonValue fields = page.value(QLatin1String("fielddefinitions"));
    if (!fields.isArray()) {
        qWarning("Property fielddefinitions expects array.");
        return {};
    }
    const QJsonArray array = fields.toArray();
    // The index is bounded by the array itself, not by "numberoffields". Failure returns an empty
    // object after a warning.
    if (index < 0 || index >= array.size()) {
        qWarning("Field definition out of bounds.");
        return {};
    }
    return JsonRead::object(array.at(index));
}

bool ConfigHandler::GetPageDef(const QJsonObject &config, int page, QJsonArray &pages,
                               QJsonObject &pageObject, QJsonArray &fields)
{
    // Page -1 always passes this test while the count is at least 0. Other pages must be below
    // "numberofpages" and, at the next check, also below the array size. With a count of 5 and
    // three definitions, page 4 passes here and fails at the size check.
    if (page >= GetPageCount(config))
        return false;

    QJsonValue pageValue;
    // For the mob page, pages is left as the caller passed it; StorePageDef stores such a page
    // into "mobpage".
    if (page == -1) {
        pageValue = config.value(QLatin1String("mobpage"));
    } else {
        const QJsonValue pagesValue = config.value(QLatin1String("pagedefinitions"));
        if (page < 0 || !pagesValue.isArray())
            return false;
        const QJsonArray all = pagesValue.toArray();
        if (page >= all.size())
            return false;
        pageValue = all.at(page);
        // pages is filled as soon as the element is an object, before the "fielddefinitions" check
        // below can still return false.
        if (pageValue.isObject())
            pages = all;
    }
    if (!pageValue.isObject())
        return false;
    const QJsonObject object = pageValue.toObject();
    const QJsonValue fieldsValue = object.value(QLatin1String("fielddefinitions"));
    if (!fieldsValue.isArray())
        return false;
    // pageObject and fields are assigned only after every check has passed.
    pageObject = object;
    fields = fieldsValue.toArray();
    return true;
}

bool ConfigHandler::GetCellDef(const QJsonObject &config, int page, int cell, QJsonArray &pages,
                               QJsonObject &pageObject, QJsonArray &fields, QJsonObject &field)
{
    QJsonArray foundPages;
    QJsonObject foundPage;
    QJsonArray foundFields;
    // Working on locals means that on any failure the caller's four outputs keep their previous
    // contents.
    if (!GetPageDef(config, page, foundPages, foundPage, foundFields))
        return false;
    // The cell is bounded by the real array length, not by "numberoffields", and must itself be an
    // object.
    if (cell < 0 || cell >= foundFields.size() || !foundFields.at(cell).isObject())
        return false;
    pages = foundPages;
    pageObject = foundPage;
    fields = foundFields;
    // All outputs are copies; an edit reaches the document only when StoreCellDef writes it back.
    field = foundFields.at(cell).toObject();
    return true;
}

QJsonArray ConfigHandler::GetChannelNumber(const QJsonObject &field)
{
    const QJsonValue value = field.value(QLatin1String("channelnumber"));
    // An array is returned unchanged. A scalar is wrapped, so "channelnumber": 7 gives [7], and a
    // missing key gives [null].
    if (value.isArray())
        return value.toArray();
    // A missing key reads as one null element, which reads as channel 0.
    return QJsonArray { value.isUndefined() ? QJsonValue() : value };
}

Backend::CellType ConfigHandler::GetCellType(const QJsonObject &field)
{
    const QString text = JsonRead::text(field.value(QLatin1String("type")));
    for (const TypeText &entry : kCellTypes) {
        if (text == QLatin1String(entry.text))
            return entry.type;
    }
    return Backend::TEXT;
}

// A failed lookup returns TEXT, the same as a missing type, so callers cannot tell the two cases
// apart.
Backend::CellType ConfigHandler::GetCellType(const QJsonObject &config, int page, int cell)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    return GetCellDef(config, page, cell, pages, pageObject, fields, field) ? GetCellType(field)
                                                                            : Backend::TEXT;
}

Backend::AnalogueOverride ConfigHandler::GetAnalogueType(const QJsonObject &field)
{
    const QString text = JsonRead::text(field.value(QLatin1String("analoguetype")));
    for (const DialText &entry : kDials) {
        if (text == QLatin1String(entry.text))
            return entry.dial;
    }
    return Backend::NONE;
}

GraphPeriod ConfigHandler::GetGraphPeriod(const QJsonObject &field)
{
    const QString text = JsonRead::text(field.value(QLatin1String("graphtype")));
    for (const PeriodText &entry : kPeriods) {
        if (text == QLatin1String(entry.text))
            return entry.period;
    }
    return PERIOD_5MIN;
}

// A missing cell gives PERIOD_5MIN, matching the default for an unknown "graphtype".
GraphPeriod ConfigHandler::GetGraphPeriod(const QJsonObject &config, int page, int cell)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    return GetCellDef(config, page, cell, pages, pageObject, fields, field) ? GetGraphPeriod(field)
                                                                            : PERIOD_5MIN;
}

double ConfigHandler::GetCellMax(const QJsonObject &field)
{
    // No limit is NaN, never 0, so a legitimate limit of 0 stays distinguishable from an absent
    // one.
    return JsonRead::number(field.value(QLatin1String("max")), kNoValue);
}

double ConfigHandler::GetCellMax(const QJsonObject &config, int page, int cell)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    // A cell that cannot be found also gives NaN, like a cell with no "max" key.
    return GetCellDef(config, page, cell, pages, pageObject, fields, field) ? GetCellMax(field)
                                                                            : kNoValue;
}

double ConfigHandler::GetCellMin(const QJsonObject &field)
{
    // Same rule as GetCellMax, applied to the "min" key.
    return JsonRead::number(field.value(QLatin1String("min")), kNoValue);
}

double ConfigHandler::GetCellMin(const QJsonObject &config, int page, int cell)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    // A failed page or cell lookup yields NaN, the same as an absent "min".
    return GetCellDef(config, page, cell, pages, pageObject, fields, field) ? GetCellMin(field)
                                                                            : kNoValue;
}
