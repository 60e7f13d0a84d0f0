// Cells, rules and colours built from the configuration document, day and night.

#include "data/ConfigHandler.h"

#include "data/ColourText.h"
#include "data/ConfigCellEdit.h"
#include "data/JsonRead.h"

namespace {

// Fallbacks used when a cell or holder gives no readable colour: black for backgrounds, white for
// heading, data, misc and border colours.
const QColor kWhite(Qt::white);
const QColor kBlack(Qt::black);

// Reads the text under key. Text starting with "preset" is used as a key into the document's
// "colours" object, and the text found there is parsed instead. Only one level is followed: a
// preset entry whose own text starts with "preset" is not looked up again. Either text goes to
// ColourText::parse together with fallback.
QColor resolvedColour(const QJsonObject &holder, const char *key, const QJsonObject &config,
                      const QColor &fallback)
{
    QString text = JsonRead::text(holder.value(QLatin1String(key)));
    if (text.startsWith(QLatin1String("preset")))
        text = JsonRead::text(JsonRead::object(config.value(QLatin1String("colours"))).value(text));
    return ColourText::parse(text, fallback);
}

// 0 is the default handed to JsonRead::integer for a channel entry it cannot read as an integer.
int channelOf(const QJsonValue &value)
{
    return JsonRead::integer(value, 0);
}

// Produces one int per JSON entry, in the same order, so the cell's channel list lines up with the
// "channelnumber" array.
QVariantList channelList(const QJsonArray &channels)
{
    QVariantList list;
    list.reserve(channels.size());
    for (const QJsonValue &value : channels)
        list << channelOf(value);
    return list;
}

// "pos" split at single blanks; empty parts count, so "0  6 6 3" has five.
QStringList posParts(const QJsonObject &holder)
{
    // A missing "pos" reads as empty text, and splitting that gives one empty part, so such a
    // field fails every four-part check.
    return JsonRead::text(holder.value(QLatin1String("pos"))).split(QLatin1Char(' '));
}

// Needs at least four parts and ignores any beyond them. For "0  6 6 3" the parts are "0", "",
// "6", "6", "3", so x is 0, y is read from the empty part, both spans are 6, and the 3 is dropped.
void setRectangle(Backend::Cell &cell, const QStringList &parts)
{
    cell.x = JsonRead::decimal(parts.at(0));
    cell.y = JsonRead::decimal(parts.at(1));
    cell.spanX = JsonRead::decimal(parts.at(2));
    cell.spanY = JsonRead::decimal(parts.at(3));
}

// Searches by the stored field index, not by list position. GetCellsFromPage skips fields with a
// short "pos", so position i in the list can belong to a later field. The pointer points into the
// list and stays usable only while the list is not resized.
Backend::Cell *cellWithIndex(QList<Backend::Cell> &cells, int index)
{
    for (Backend::Cell &cell : cells) {
        if (cell.index == index)
            return &cell;
    }
    return nullptr;
}

// Keys of overrides copied over base.
QJsonObject overlaid(QJsonObject base, const QJsonObject &overrides)
{
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

// This getter and the four below each read one colour key of holder through resolvedColour, so
// preset references resolve against config.
QColor ConfigHandler::GetHeadingColour(const QJsonObject &holder, const QJsonObject &config,
                                       const QColor &fallback)
{
    return resolvedColour(holder, "headingcolour", config, fallback);
}

QColor ConfigHandler::GetFontColour(const QJsonObject &holder, const QJsonObject &config,
                                    const QColor &fallback)
{
    return resolvedColour(holder, "fontcolour", config, fallback);
}

QColor ConfigHandler::GetBackgroundColour(const QJsonObject &holder, const QJsonObject &config,
                                          const QColor &fallback)
{
    return resolvedColour(holder, "backgroundcolour", config, fallback);
}

QColor ConfigHandler::GetMiscColour(const QJsonObject &holder, const QJsonObject &config,
                                    const QColor &fallback)
{
    return resolvedColour(holder, "misccolour", config, fallback);
}

QColor ConfigHandler::GetBorderColour(const QJsonObject &holder, const QJsonObject &config,
                                      const QColor &fallback)
{
    return resolvedColour(holder, "bordercolour", config, fallback);
}

// The splash colour lives in the "splashscreen" object. When that object is missing it reads as
// empty, and the result is fallback.
QColor ConfigHandler::GetSplashBackgroundColour(const QJsonObject &config, const QColor &fallback)
{
    return resolvedColour(JsonRead::object(config.value(QLatin1String("splashscreen"))),
                          "splashbackground", config, fallback);
}

// An empty preset reference returns fallback without touching "colours". Otherwise the reference
// is used directly as the key.
QColor ConfigHandler::GetColourPreset(const QJsonObject &config, colourPreset preset,
                                      const QColor &fallback)
{
    const QString key = ColourText::presetReference(preset);
    if (key.isEmpty())
        return fallback;
    const QJsonObject colours = JsonRead::object(config.value(QLatin1String("colours")));
    return ColourText::parse(JsonRead::text(colours.value(key)), fallback);
}

// Reads holder's "rules" array into Backend rules. A holder without an array gives an empty list.
// Non-object entries are skipped, so a list index can differ from the JSON array index.
QList<Backend::Rule> ConfigHandler::GetRules(const QJsonObject &holder, const QJsonObject &config)
{
    const QJsonValue rulesValue = holder.value(QLatin1String("rules"));
    if (!rulesValue.isArray())
        return {};

    // Rules without their own "channelnumber" watch the holder's first channel. A holder with no
    // channels gives 0.
    const QJsonArray holderChannels = GetChannelNumber(holder);
    const int holderChannel = holderChannels.isEmpty() ? 0 : channelOf(holderChannels.at(0));
    // A rule without a colour takes its holder's, and a rule colour that is no colour
    // falls back to the holder's too.
    const QColor background = GetBackgroundColour(holder, config, kBlack);
    const QColor heading = GetHeadingColour(holder, config, kWhite);
    const QColor data = GetFontColour(holder, config, kWhite);
    const QColor misc = GetMiscColour(holder, config, kWhite);

    QList<Backend::Rule> rules;
    for (const QJsonValue &element : rulesValue.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        Backend::Rule rule;
        // Only the presence of the key is checked, so an empty "channelnumber" array gives channel
        // 0 rather than the holder's channel.
        if (object.contains(QLatin1String("channelnumber"))) {
            const QJsonArray channels = GetChannelNumber(object);
            rule.channel = channels.isEmpty() ? 0 : channelOf(channels.at(0));
        } else {
            rule.channel = holderChannel;
        }
        rule.value = JsonRead::number(object.value(QLatin1String("value")), 0);
        const QString condition = JsonRead::text(object.value(QLatin1String("condition")));
        // Only "gt" and "lt" are recognised. Any other text, including a missing condition,
        // becomes EQUAL.
        if (condition == QLatin1String("gt"))
            rule.condition = Backend::GREATER_THAN;
        else if (condition == QLatin1String("lt"))
            rule.condition = Backend::LESS_THAN;
        else
            rule.condition = Backend::EQUAL;
        // Colours fall back in a chain: rule colour, then holder colour, then black or white.
        rule.colourBackground = GetBackgroundColour(object, config, background);
        rule.colourHeading = GetHeadingColour(object, config, heading);
        rule.colourData = GetFontColour(object, config, data);
        rule.colourMisc = GetMiscColour(object, config, misc);
        rules << rule;
    }
    return rules;
}

// Uses the night object as the holder only if it has its own "rules" array. Otherwise the day
// rules are returned, even when night is set. With a night holder, rules without a colour fall
// back to the night object's colours, or to black or white, not to the day field's colours.
QList<Backend::Rule> ConfigHandler::GetRules(const QJsonObject &config, int page, int cell,
                                             bool night)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    if (!GetCellDef(config, page, cell, pages, pageObject, fields, field))
        return {};
    QJsonObject holder = field;
    if (night) {
        const QJsonValue nightValue = field.value(QLatin1String("nightmode"));
        if (nightValue.isObject() && nightValue.toObject().value(QLatin1String("rules")).isArray())
            holder = nightValue.toObject();
    }
    return GetRules(holder, config);
}

// Builds one cell per field, up to the page's field count. Each cell keeps its field position in
// index. A field whose "pos" has fewer than four parts produces no cell, and the fields after it
// are still read. The border colour comes from the page, so every cell of a page starts with the
// same border.
QList<Backend::Cell> ConfigHandler::GetCellsFromPage(const QJsonObject &page,
                                                     const QJsonObject &config)
{
    QList<Backend::Cell> cells;
    const int count = GetFieldCount(page);
    const int available = JsonRead::array(page.value(QLatin1String("fielddefinitions"))).size();
    for (int i = 0; i < count; ++i) {
        const QJsonObject field = GetFieldDefinition(page, i);
        // Every later field is missing as well; its warning would only repeat.
        if (i >= available)
            break;

        Backend::Cell cell;
        cell.index = i;
        cell.channel = channelList(GetChannelNumber(field));
        cell.colourData = GetFontColour(field, config, kWhite);
        cell.colourHeading = GetHeadingColour(field, config, kWhite);
        cell.colourBackground = GetBackgroundColour(field, config, kBlack);
        cell.colourMisc = GetMiscColour(field, config, kWhite);
        cell.type = GetCellType(field);
        // The graph period is read only for graph cells. Other cells carry PERIOD_5MIN.
        cell.graphperiod = cell.type == Backend::GRAPH ? GetGraphPeriod(field) : PERIOD_5MIN;
        cell.analogueOverride = GetAnalogueType(field);
        cell.colourBorder = GetBorderColour(page, config, kWhite);
        cell.max = GetCellMax(field);
        cell.min = GetCellMin(field);

        const QStringList parts = posParts(field);
        if (parts.size() < 4)
            continue;
        setRectangle(cell, parts);
        cell.rules = GetRules(field, config);
        cells << cell;
    }
    return cells;
}

// Page -1 names the MOB page. Otherwise the page must lie below both the declared page count and
// the array size. For example, with "numberofpages" at 5 but only 3 page objects, page 4 gives an
// empty list.
QList<Backend::Cell> ConfigHandler::GetCellDefinitions(const QJsonObject &config, int page)
{
    if (page == -1)
        return GetMOBCellDefinitions(config, false);
    const QJsonValue pages = config.value(QLatin1String("pagedefinitions"));
    if (page < 0 || page >= GetPageCount(config) || !pages.isArray())
        return {};
    const QJsonArray array = pages.toArray();
    if (page >= array.size() || !array.at(page).isObject())
        return {};
    return GetCellsFromPage(array.at(page).toObject(), config);
}

// Builds the day cells first and then lays the night overrides over them. If GetPageDef fails, the
// day cells are returned unchanged.
QList<Backend::Cell> ConfigHandler::GetNightModeCellDefinitions(const QJsonObject &config, int page)
{
    if (page == -1)
        return GetMOBCellDefinitions(config, true);
    QList<Backend::Cell> cells = GetCellDefinitions(config, page);
    QJsonArray pages, fields;
    QJsonObject pageObject;
    if (GetPageDef(config, page, pages, pageObject, fields))
        ApplyNightmodeDefs(config, cells, pageObject, fields);
    return cells;
}

// A missing "mobpage" reads as an empty object. The night pass runs only when that page has a
// field array.
QList<Backend::Cell> ConfigHandler::GetMOBCellDefinitions(const QJsonObject &config, bool night)
{
    const QJsonObject mob = JsonRead::object(config.value(QLatin1String("mobpage")));
    QList<Backend::Cell> cells = GetCellsFromPage(mob, config);
    const QJsonValue fields = mob.value(QLatin1String("fielddefinitions"));
    if (night && fields.isArray())
        ApplyNightmodeDefs(config, cells, mob, fields.toArray());
    return cells;
}

// Matches the night object of field i to the cell whose index is i. A field without a night
// object, or one with no built cell, is left as the day made it. Night colours fall back to the
// cell's day colours.
void ConfigHandler::ApplyNightmodeDefs(const QJsonObject &config, QList<Backend::Cell> &cells,
                                       const QJsonObject &page, const QJsonArray &fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QJsonObject field = JsonRead::object(fields.at(i));
        const QJsonValue nightValue = field.value(QLatin1String("nightmode"));
        Backend::Cell *cell = cellWithIndex(cells, i);
        if (!nightValue.isObject() || !cell)
            continue;
        const QJsonObject night = nightValue.toObject();

        cell->colourHeading = GetHeadingColour(night, config, cell->colourHeading);
        cell->colourData = GetFontColour(night, config, cell->colourData);
        cell->colourBackground = GetBackgroundColour(night, config, cell->colourBackground);
        cell->colourMisc = GetMiscColour(night, config, cell->colourMisc);

        // The type is replaced first, so the graph and analogue checks below test the night type.
        // For example, a cell that is a bar by day and a graph at night takes the night
        // "graphtype".
        if (night.value(QLatin1String("type")).isString())
            cell->type = GetCellType(night);
        if (night.value(QLatin1String("graphtype")).isString() && cell->type == Backend::GRAPH)
            cell->graphperiod = GetGraphPeriod(night);
        if (night.value(QLatin1String("analoguetype")).isString()
            && cell->type == Backend::ANALOGUE)
            cell->analogueOverride = GetAnalogueType(night);
        // At night "pos" must have exactly four parts, while the day reader accepts more. So "1 2
        // 3 4 5" places a day cell but is ignored as a night position.
        if (night.value(QLatin1String("pos")).isString()) {
            const QStringList parts = posParts(night);
            if (parts.size() == 4)
                setRectangle(*cell, parts);
        }
        if (night.contains(QLatin1String("channelnumber")))
            cell->channel = channelList(GetChannelNumber(night));
        // Night rules are read from the night object alone. Their colour fallbacks are that
        // object's colours, not the cell's.
        if (night.value(QLatin1String("rules")).isArray())
            cell->rules = GetRules(night, config);
    }

    // The page's night border, when present, replaces the border of every cell, including cells
    // whose field has no night object.
    const QJsonObject pageNight = JsonRead::object(page.value(QLatin1String("nightmode")));
    if (pageNight.contains(QLatin1String("bordercolour"))) {
        for (Backend::Cell &cell : cells)
            cell.colourBorder = GetBorderColour(pageNight, config, cell.colourBorder);
    }
}

// Returns the stored text, not a resolved colour, so a preset reference comes back as written.
// Failure gives an empty string. A negative cell stands for the first cell. The night overlay
// comes before the rule overlay, so the rule index addresses the night rules when the night object
// has its own list, and the day rules otherwise. An index naming no rule object reads the holder's
// own colour.
QString ConfigHandler::GetColour(const QJsonObject &config, int page, int cell, cellColour colour,
                                 bool night, int rule)
{
    QJsonArray pages, fields;
    QJsonObject pageObject, field;
    if (!GetCellDef(config, page, qMax(cell, 0), pages, pageObject, fields, field))
        return {};

    if (night) {
        field = overlaid(field, JsonRead::object(field.value(QLatin1String("nightmode"))));
        pageObject
            = overlaid(pageObject, JsonRead::object(pageObject.value(QLatin1String("nightmode"))));
    }
    if (rule >= 0) {
        const QJsonArray rules = JsonRead::array(field.value(QLatin1String("rules")));
        if (rule < rules.size() && rules.at(rule).isObject())
            field = overlaid(field, rules.at(rule).toObject());
    }

    const QString key = ConfigCellEdit::colourKey(colour);
    switch (colour) {
    case HEADING_COLOUR:
    case FONT_COLOUR:
    case BACKGROUND_COLOUR:
    case MISC_COLOUR:
        return JsonRead::text(field.value(key));
    case SPLASH_COLOUR:
        return JsonRead::text(
            JsonRead::object(config.value(QLatin1String("splashscreen"))).value(key));
    // The border is stored on the page, not the field, so it falls through to the page lookup.
    case BORDER_COLOUR:
        break;
    }
    return JsonRead::text(pageObject.value(key));
}
