/*
 * Flattens backend cells into QVariantMaps keyed by the names the views read, appending each cell
 * to a list in arrival order. Enum fields become ints, colours become "#rrggbb" strings, and each
 * cell's rules become a nested list of maps built the same way.
 */
#include "app/Model.h"

namespace {

// A span the history store does not keep falls back to the shortest one.
int knownGraphPeriod(int period)
{
    switch (period) {
    case PERIOD_5MIN:
    case PERIOD_15MIN:
    case PERIOD_HOUR:
    case PERIOD_HALFDAY:
    case PERIOD_DAY:
    case PERIOD_WEEK:
        return period;
    default:
        return PERIOD_5MIN;
    }
}

// Rule colours go through the same text form as cell colours, so the views can compare rule and
// cell colours as equal strings.
QVariantMap ruleMap(const Backend::Rule &rule)
{
    return {
        { QStringLiteral("condition"), int(rule.condition) },
        { QStringLiteral("channel"), rule.channel },
        { QStringLiteral("value"), rule.value },
        { QStringLiteral("colourHeading"), Model::colourText(rule.colourHeading) },
        { QStringLiteral("colourData"), Model::colourText(rule.colourData) },
        { QStringLiteral("colourBackground"), Model::colourText(rule.colourBackground) },
        { QStringLiteral("colourMisc"), Model::colourText(rule.colourMisc) },
    };
}

} // namespace

Model::Model(QObject *parent)
    : QObject(parent)
{
}

QString Model::colourText(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

void Model::append(const Backend::Cell &cell)
{
    QVariantList rules;
    rules.reserve(cell.rules.size());
    for (const Backend::Rule &rule : cell.rules)
        rules.append(ruleMap(rule));

    // Each call adds one map and nothing is merged, so appending the same cell twice gives the
    // views two entries. Only the graph period is normalised here; type, the analogue override and
    // each rule's condition reach the views as raw enum numbers.
    m_cells.append({
        { QStringLiteral("index"), cell.index },
        { QStringLiteral("channel"), cell.channel },
        { QStringLiteral("type"), int(cell.type) },
        { QStringLiteral("graphperiod"), knownGraphPeriod(int(cell.graphperiod)) },
        { QStringLiteral("analogueOverride"), int(cell.analogueOverride) },
        { QStringLiteral("min"), cell.min },
        { QStringLiteral("max"), cell.max },
        { QStringLiteral("heading"), cell.heading },
        { QStringLiteral("dataString"), cell.dataString },
        { QStringLiteral("dataVal"), cell.dataVal },
        { QStringLiteral("colourBorder"), colourText(cell.colourBorder) },
        { QStringLiteral("colourBackground"), colourText(cell.colourBackground) },
        { QStringLiteral("colourHeading"), colourText(cell.colourHeading) },
        { QStringLiteral("colourData"), colourText(cell.colourData) },
        { QStringLiteral("colourMisc"), colourText(cell.colourMisc) },
        { QStringLiteral("x"), cell.x },
        { QStringLiteral("y"), cell.y },
        { QStringLiteral("spanX"), cell.spanX },
        { QStringLiteral("spanY"), cell.spanY },
        { QStringLiteral("rules"), rules },
    });
}
