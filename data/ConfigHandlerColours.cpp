// Colours, user presets and colour rules of the document, day and night.

#include "data/ConfigHandler.h"

#include "data/ColourText.h"
#include "data/ConfigCellEdit.h"
#include "data/JsonRead.h"

#include <optional>
#include <utility>

using ConfigCellEdit::colourKey;

namespace {

const QString kRules = QStringLiteral("rules");
const QString kNight = QStringLiteral("nightmode");
const QString kSplashScreen = QStringLiteral("splashscreen");

// The text a colour write stores. Only a plain colour can equal the day border, so a
// preset reference carries no colour and is stored as the night border whatever the day.
struct ColourWrite
{
    QString text;
    std::optional<QColor> colour;
};

// The night object without the entries that equal the day cell's, so that a night
// override that has come back to the day value disappears.
QJsonObject withoutDayValues(const QJsonObject &night, const QJsonObject &day)
{
    QJsonObject kept;
    for (auto it = night.constBegin(); it != night.constEnd(); ++it) {
        const QJsonValue dayValue = day.value(it.key());
        const bool redundant = ConfigHandler::jsonEqual(it.value(), dayValue)
            && (it.key() != kRules || dayValue.isArray());
        if (!redundant)
            kept.insert(it.key(), it.value());
    }
    return kept;
}

void writeBorder(QJsonObject &page, const ColourWrite &write, bool night)
{
    const QString key = colourKey(BORDER_COLOUR);
    if (!night) {
        page.insert(key, write.text);
        return;
    }
    // Read as a colour, a preset reference is no colour and never matches.
    const QColor day = ColourText::parse(JsonRead::text(page.value(key)), QColor());
    if (write.colour && day.isValid() && ColourText::write(day) == write.text)
        page.remove(kNight);
    else
        page.insert(kNight, QJsonObject { { key, write.text } });
}

void writeSplash(QJsonObject &config, const QString &text)
{
    QJsonObject splash = JsonRead::object(config.value(kSplashScreen));
    splash.insert(colourKey(SPLASH_COLOUR), text);
    config.insert(kSplashScreen, splash);
}

void writeColour(QJsonObject &config, int page, int cell, cellColour colour,
                 const ColourWrite &write, bool night, int rule)
{
    // The border and the screensaver colour are reached through a cell too, so a
    // negative cell index stands for the first cell.
    ConfigCellEdit::editCellAndPage(
        config, page, qMax(cell, 0), [&](QJsonObject &field, QJsonObject &pageObject) {
            QJsonObject nightObject;
            if (night) {
                nightObject = JsonRead::object(field.value(kNight));
                // The night rule list starts as a copy of the day list.
                if (rule >= 0 && !nightObject.contains(kRules) && field.value(kRules).isArray())
                    nightObject.insert(kRules, field.value(kRules));
            }
            QJsonObject &holder = night ? nightObject : field;

            // A rule index that names no rule object addresses the holder's own colour.
            QJsonArray rules = JsonRead::array(holder.value(kRules));
            const bool onRule = rule >= 0 && rule < rules.size() && rules.at(rule).isObject();
            QJsonObject ruleObject = onRule ? rules.at(rule).toObject() : QJsonObject();
            QJsonObject &target = onRule ? ruleObject : holder;

            switch (colour) {
            case HEADING_COLOUR:
            case FONT_COLOUR:
            case BACKGROUND_COLOUR:
            case MISC_COLOUR:
                target.insert(colourKey(colour), write.text);
                break;
            case BORDER_COLOUR:
                writeBorder(pageObject, write, night);
                break;
            case SPLASH_COLOUR:
                writeSplash(config, write.text);
                break;
            }

            if (onRule) {
                rules[rule] = ruleObject;
                holder.insert(kRules, rules);
            }
            if (night)
                field.insert(kNight, withoutDayValues(nightObject, field));
        });
}

// A new rule watches the cell's first channel and starts in the cell's own colours,
// preset references included.
QJsonObject newRule(const QJsonObject &field)
{
    const QJsonArray channels = ConfigHandler::GetChannelNumber(field);
    QJsonObject rule {
        { QStringLiteral("channelnumber"),
          channels.isEmpty() ? 0 : JsonRead::integer(channels.at(0), 0) },
        { QStringLiteral("condition"), ConfigHandler::conditionToString.value(Backend::EQUAL) },
        { QStringLiteral("value"), 0 },
    };
    for (cellColour colour : { HEADING_COLOUR, FONT_COLOUR, BACKGROUND_COLOUR, MISC_COLOUR })
        rule.insert(colourKey(colour), JsonRead::text(field.value(colourKey(colour))));
    return rule;
}

bool inRange(const QJsonArray &rules, int rule)
{
    return rule >= 0 && rule < rules.size();
}

// Edits the cell's day rule list, or its night list (the day list until the night has
// one of its own). edit(rules, field) returns false to leave the document unchanged.
// A night list that ends up equal to the day list is dropped.
template<typename Edit>
void editRules(QJsonObject &config, int page, int cell, bool night, Edit edit)
{
    ConfigCellEdit::editCell(config, page, cell, [&](QJsonObject &field) {
        QJsonArray rules = JsonRead::array(field.value(kRules));
        QJsonObject nightObject = JsonRead::object(field.value(kNight));
        if (night && nightObject.value(kRules).isArray())
            rules = nightObject.value(kRules).toArray();
        if (!edit(rules, std::as_const(field)))
            return;
        if (!night) {
            field.insert(kRules, rules);
            return;
        }
        if (ConfigHandler::jsonEqual(rules, field.value(kRules)))
            nightObject.remove(kRules);
        else
            nightObject.insert(kRules, rules);
        field.insert(kNight, nightObject);
    });
}

// Sets one entry of the rule at index; the element is taken as an object.
bool setRuleEntry(QJsonArray &rules, int rule, const QString &key, const QJsonValue &value)
{
    if (!inRange(rules, rule))
        return false;
    QJsonObject object = rules.at(rule).toObject();
    object.insert(key, value);
    rules[rule] = object;
    return true;
}

} // namespace

void ConfigHandler::SetColour(QJsonObject &config, int page, int cell, cellColour colour,
                              const QColor &value, bool night, int rule)
{
    writeColour(config, page, cell, colour, { ColourText::write(value), value }, night, rule);
}

void ConfigHandler::SetColourToPreset(QJsonObject &config, int page, int cell, cellColour colour,
                                      colourPreset preset, bool night, int rule)
{
    writeColour(config, page, cell, colour, { ColourText::presetReference(preset), std::nullopt },
                night, rule);
}

void ConfigHandler::SetColourPreset(QJsonObject &config, colourPreset preset, const QColor &value)
{
    QJsonObject colours = JsonRead::object(config.value(QLatin1String("colours")));
    colours.insert(ColourText::presetReference(preset), ColourText::write(value));
    config.insert(QStringLiteral("colours"), colours);
}

void ConfigHandler::AddRule(QJsonObject &config, int page, int cell, bool night)
{
    editRules(config, page, cell, night, [](QJsonArray &rules, const QJsonObject &field) {
        rules << newRule(field);
        return true;
    });
}

void ConfigHandler::RemoveRule(QJsonObject &config, int page, int cell, int rule, bool night)
{
    editRules(config, page, cell, night, [rule](QJsonArray &rules, const QJsonObject &) {
        if (!inRange(rules, rule))
            return false;
        rules.removeAt(rule);
        return true;
    });
}

void ConfigHandler::SetRuleCondition(QJsonObject &config, int page, int cell, int rule,
                                     Backend::Condition condition, bool night)
{
    if (!conditionToString.contains(condition))
        return;
    const QString text = conditionToString.value(condition);
    editRules(config, page, cell, night, [rule, &text](QJsonArray &rules, const QJsonObject &) {
        return setRuleEntry(rules, rule, QStringLiteral("condition"), text);
    });
}

void ConfigHandler::SetRuleValue(QJsonObject &config, int page, int cell, int rule, double value,
                                 bool night)
{
    editRules(config, page, cell, night, [rule, value](QJsonArray &rules, const QJsonObject &) {
        return setRuleEntry(rules, rule, QStringLiteral("value"), value);
    });
}

void ConfigHandler::ClearNightModeCellDefinitions(QJsonObject &config, int page, int cell)
{
    // The page's night border is not the cell's and stays.
    ConfigCellEdit::editCell(config, page, cell, [](QJsonObject &field) { field.remove(kNight); });
}

bool ConfigHandler::jsonEqual(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Array: {
        const QJsonArray left = a.toArray();
        const QJsonArray right = b.toArray();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!jsonEqual(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject left = a.toObject();
        const QJsonObject right = b.toObject();
        if (left.size() != right.size())
            return false;
        for (auto it = left.constBegin(); it != left.constEnd(); ++it) {
            if (!right.contains(it.key()) || !jsonEqual(it.value(), right.value(it.key())))
                return false;
        }
        return true;
    }
    case QJsonValue::Double:
        // An integer and a fraction written alike are one number: 1 equals 1.0.
        return a.toDouble() == b.toDouble();
    default:
        return a == b;
    }
}
