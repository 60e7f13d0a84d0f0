// Device settings, orientation and automatic page switching kept in the document.

#include "data/ConfigHandler.h"

#include "data/JsonRead.h"

#include <cstring>
#include <limits>

namespace {

// Top-level keys of the three sub-values this file reads and writes; each setter below copies the
// sub-value, changes it and stores it back under the same key.
const QString kLighting = QStringLiteral("lighting");
const QString kSplashScreen = QStringLiteral("splashscreen");
const QString kContextSwitching = QStringLiteral("contextswitching");

// What a lighting level has when the document gives it nothing usable.
struct LevelDefaults
{
    int percent;
    unsigned char buttonLevel;
};

// Only these four numbers are lighting levels. For level 3 or any other number the getters return
// 0 or BUTTON_WHITE and the setters write nothing.
bool isLightingLevel(int level)
{
    return level == 0 || level == 1 || level == 2 || level == 4;
}

// Values used when the document has no usable entry for a level, e.g. level 1 gives 15 percent and
// button level 4. The default case is only reached for numbers that isLightingLevel rejects, and
// callers return early for those.
LevelDefaults builtInLevel(int level)
{
    switch (level) {
    case 0:
        return { 100, 5 };
    case 1:
        return { 15, 4 };
    case 2:
        return { 50, 3 };
    case 4:
        return { 80, 2 };
    default:
        return { 0, 0 };
    }
}

// Only the first letter counts, in either case; anything else leaves colour as it is.
void takeColourLetter(const QJsonValue &value, ButtonLighting &colour)
{
    const QString text = JsonRead::text(value);
    if (text.isEmpty())
        return;
    // A character with no Latin-1 form becomes 0. The check on the next line rejects it, because
    // strchr with 0 would match the string's terminator. For example, "green" gives 'G', which
    // becomes ButtonLighting('G').
    const char letter = text.at(0).toUpper().toLatin1();
    if (letter != 0 && std::strchr("BFGPRWY", letter))
        colour = ButtonLighting(letter);
}

// The value of key in the last entry of the level that has a usable one.
template<typename T, typename Read>
T readLevel(const QJsonObject &config, int level, const char *key, T fallback, Read read)
{
    // No "lighting" array means the fallback is returned. Otherwise each entry whose "level"
    // matches gets its chance to overwrite result. A later usable value wins, and an entry that
    // read leaves alone keeps the earlier one. An entry without a number for "level" is read as
    // INT_MIN, which matches none of the levels callers pass.
    const QJsonValue lighting = config.value(kLighting);
    if (!lighting.isArray())
        return fallback;
    T result = fallback;
    for (const QJsonValue &element : lighting.toArray()) {
        const QJsonObject entry = JsonRead::object(element);
        const int entryLevel = JsonRead::integer(entry.value(QLatin1String("level")),
                                                 std::numeric_limits<int>::min());
        if (entryLevel == level)
            read(entry.value(QLatin1String(key)), result);
    }
    return result;
}

// Sets key in every entry of the level; a level without an entry gets none.
void writeLevel(QJsonObject &config, int level, const char *key, const QJsonValue &value)
{
    // If the document has no "lighting" array, the setter writes nothing; it never creates the
    // array or an entry.
    const QJsonValue lighting = config.value(kLighting);
    if (!isLightingLevel(level) || !lighting.isArray())
        return;
    QJsonArray entries = lighting.toArray();
    for (int i = 0; i < entries.size(); ++i) {
        QJsonObject entry = JsonRead::object(entries.at(i));
        const QJsonValue entryLevel = entry.value(QLatin1String("level"));
        // The raw element must itself be an object, and its level must be a JSON number equal to
        // level. A level of 1.5 or "1" is skipped, so only entries the getter could also match are
        // changed.
        if (!entries.at(i).isObject() || !entryLevel.isDouble() || entryLevel.toDouble() != level)
            continue;
        entry.insert(QLatin1String(key), value);
        entries[i] = entry;
    }
    config.insert(kLighting, entries);
}

QJsonObject switching(const QJsonObject &config)
{
    return JsonRead::object(config.value(kContextSwitching));
}

void setSwitching(QJsonObject &config, const char *key, const QJsonValue &value)
{
    // Other keys already in "contextswitching" are kept; only key is replaced or added.
    QJsonObject object = switching(config);
    object.insert(QLatin1String(key), value);
    config.insert(kContextSwitching, object);
}

int switchingInteger(const QJsonObject &config, const char *key, int fallback)
{
    return JsonRead::integer(switching(config).value(QLatin1String(key)), fallback);
}

} // namespace

bool ConfigHandler::GetShowMOB(const QJsonObject &config)
{
    return JsonRead::boolean(config.value(QLatin1String("showmob")), false);
}

void ConfigHandler::SetShowMOB(QJsonObject &config, bool show)
{
    config.insert(QStringLiteral("showmob"), show);
}

bool ConfigHandler::GetShowAlarm(const QJsonObject &config)
{
    return JsonRead::boolean(config.value(QLatin1String("showalarm")), false);
}

void ConfigHandler::SetShowAlarm(QJsonObject &config, bool show)
{
    config.insert(QStringLiteral("showalarm"), show);
}

bool ConfigHandler::GetSoundAlarm(const QJsonObject &config)
{
    return JsonRead::boolean(config.value(QLatin1String("soundalarm")), false);
}

void ConfigHandler::SetSoundAlarm(QJsonObject &config, bool sound)
{
    config.insert(QStringLiteral("soundalarm"), sound);
}

unsigned char ConfigHandler::GetKeypadSensitivity(const QJsonObject &config)
{
    // Defaults to 4. The cast keeps only the low byte, so a stored 260 reads back as 4.
    return static_cast<unsigned char>(JsonRead::integer(config.value(QLatin1String("keysens")), 4));
}

void ConfigHandler::SetKeypadSensitivity(QJsonObject &config, unsigned char sensitivity)
{
    config.insert(QStringLiteral("keysens"), int(sensitivity));
}

bool ConfigHandler::NetworkLightingEnabled(const QJsonObject &config)
{
    // Unlike the other switches here, this one defaults to on when the key is missing or unusable.
    return JsonRead::boolean(config.value(QLatin1String("networklighting")), true);
}

void ConfigHandler::SetNetworkLightingEnabled(QJsonObject &config, bool on)
{
    config.insert(QStringLiteral("networklighting"), on);
}

unsigned char ConfigHandler::GetNightModeLevel(const QJsonObject &config)
{
    // Defaults to 0 here, while IsNightModeEnabled falls back to -1, which means never, for the
    // same missing key.
    return static_cast<unsigned char>(JsonRead::integer(config.value(Config::cNightModeLevel), 0));
}

void ConfigHandler::SetNightModeLevel(QJsonObject &config, unsigned char level)
{
    config.insert(Config::cNightModeLevel, int(level));
}

bool ConfigHandler::IsNightModeEnabled(const QJsonObject &config, unsigned char level)
{
    // Read as a signed byte: 255 and -1 both mean never.
    const auto highest = static_cast<qint8>(
        static_cast<quint8>(JsonRead::integer(config.value(Config::cNightModeLevel), -1)));
    if (highest < 0)
        return false;
    // A highest level of 0 enables night mode for every level, including level 0.
    if (highest == 0)
        return true;
    // Otherwise only levels 1..highest count. For example, with highest 2, levels 1 and 2 give
    // true, while 0 and 4 give false.
    return level != 0 && level <= highest;
}

int ConfigHandler::GetLightingPercent(const QJsonObject &config, int level)
{
    if (!isLightingLevel(level))
        return 0;
    // The lambda leaves result as it is when the value is not a whole number, so the built-in
    // percent or an earlier entry's value stands.
    return readLevel(config, level, "percent", builtInLevel(level).percent,
                     [](const QJsonValue &value, int &result) {
                         if (const auto read = JsonRead::wholeNumber(value))
                             result = *read;
                     });
}

void ConfigHandler::SetLightingPercent(QJsonObject &config, int level, int percent)
{
    writeLevel(config, level, "percent", percent);
}

unsigned char ConfigHandler::GetButtonLightingLevel(const QJsonObject &config, int level)
{
    if (!isLightingLevel(level))
        return 0;
    return readLevel(config, level, "buttonlevel", builtInLevel(level).buttonLevel,
                     [](const QJsonValue &value, unsigned char &result) {
                         // The cast keeps only the low byte of the stored number.
                         if (const auto read = JsonRead::wholeNumber(value))
                             result = static_cast<unsigned char>(*read);
                     });
}

void ConfigHandler::SetButtonLightingLevel(QJsonObject &config, int level,
                                           unsigned char buttonLevel)
{
    writeLevel(config, level, "buttonlevel", int(buttonLevel));
}

ButtonLighting ConfigHandler::GetButtonLightingColour(const QJsonObject &config, int level)
{
    // White is both the answer for non-lighting levels and the fallback, since builtInLevel has no
    // colour.
    if (!isLightingLevel(level))
        return BUTTON_WHITE;
    return readLevel(
        config, level, "buttoncolour", BUTTON_WHITE,
        [](const QJsonValue &value, ButtonLighting &result) { takeColourLetter(value, result); });
}

void ConfigHandler::SetButtonLightingColour(QJsonObject &config, int level, ButtonLighting colour)
{
    // Stores the colour's character as a one-letter string, which takeColourLetter reads back as
    // the same value.
    writeLevel(config, level, "buttoncolour", QString(QLatin1Char(char(colour))));
}

QJsonObject ConfigHandler::GetSplashScreen(const QJsonObject &config)
{
    return JsonRead::object(config.value(kSplashScreen));
}

bool ConfigHandler::GetPowerSaveEnabled(const QJsonObject &config)
{
    // The power-save flag lives inside the "splashscreen" object, not at the top level.
    return JsonRead::boolean(GetSplashScreen(config).value(QLatin1String("powersavemode")), false);
}

void ConfigHandler::SetPowerSaveEnabled(QJsonObject &config, bool powerSave)
{
    QJsonObject splash = GetSplashScreen(config);
    splash.insert(QStringLiteral("powersavemode"), powerSave);
    config.insert(kSplashScreen, splash);
}

Qt::ScreenOrientation ConfigHandler::GetOrientation(const QJsonObject &config)
{
    // The comparison is case-sensitive: only exactly "landscape" gives landscape, and anything
    // else, including a missing key, gives portrait.
    return JsonRead::text(config.value(QLatin1String("orientation"))) == QLatin1String("landscape")
        ? Qt::LandscapeOrientation
        : Qt::PortraitOrientation;
}

void ConfigHandler::SetOrientation(QJsonObject &config, Qt::ScreenOrientation orientation)
{
    config.insert(QStringLiteral("orientation"),
                  orientation == Qt::LandscapeOrientation ? QStringLiteral("landscape")
                                                          : QStringLiteral("portrait"));
}

bool ConfigHandler::IsContextSwitchingEnabled(const QJsonObject &config)
{
    return JsonRead::boolean(switching(config).value(QLatin1String("enable")), false);
}

void ConfigHandler::SetContextSwitchingEnabled(QJsonObject &config, bool enabled)
{
    setSwitching(config, "enable", enabled);
}

bool ConfigHandler::IsContextSwitchingPreStartEnabled(const QJsonObject &config)
{
    return JsonRead::boolean(switching(config).value(QLatin1String("enprestart")), false);
}

void ConfigHandler::SetContextSwitchingPreStartEnabled(QJsonObject &config, bool enabled)
{
    setSwitching(config, "enprestart", enabled);
}

int ConfigHandler::GetContextSwitchingTimerChannel(const QJsonObject &config)
{
    // Defaults to channel 117 when the key is missing or unusable.
    return switchingInteger(config, "timerch", 117);
}

int ConfigHandler::GetContextSwitchingTimeToDisplayTimer(const QJsonObject &config)
{
    return switchingInteger(config, "timetodisplaytimer", 5);
}

void ConfigHandler::SetContextSwitchingTimeToDisplayTimer(QJsonObject &config, int minutes)
{
    setSwitching(config, "timetodisplaytimer", minutes);
}

int ConfigHandler::GetSwitchingVariableChannel(const QJsonObject &config)
{
    // Defaults to channel 89.
    return switchingInteger(config, "switchingvarch", 89);
}

void ConfigHandler::SetSwitchingVariableChannel(QJsonObject &config, unsigned char channel)
{
    setSwitching(config, "switchingvarch", int(channel));
}

double ConfigHandler::GetContextSwitchingMinLimit(const QJsonObject &config)
{
    // Defaults to 60.0 when the key is missing or unusable; the maximum below defaults to 135.0.
    return JsonRead::number(switching(config).value(QLatin1String("minlimit")), 60.0);
}

void ConfigHandler::SetContextSwitchingMinLimit(QJsonObject &config, double limit)
{
    setSwitching(config, "minlimit", limit);
}

double ConfigHandler::GetContextSwitchingMaxLimit(const QJsonObject &config)
{
    return JsonRead::number(switching(config).value(QLatin1String("maxlimit")), 135.0);
}

void ConfigHandler::SetContextSwitchingMaxLimit(QJsonObject &config, double limit)
{
    setSwitching(config, "maxlimit", limit);
}

qint64 ConfigHandler::GetContextSwitchingTransition0To1(const QJsonObject &config)
{
    // Each of the four transition times defaults to 1000, in the unit the setters call ms.
    return switchingInteger(config, "transition0to1", 1000);
}

void ConfigHandler::SetContextSwitchingTransition0To1(QJsonObject &config, long long ms)
{
    setSwitching(config, "transition0to1", qint64(ms));
}

qint64 ConfigHandler::GetContextSwitchingTransition1To0(const QJsonObject &config)
{
    return switchingInteger(config, "transition1to0", 1000);
}

void ConfigHandler::SetContextSwitchingTransition1To0(QJsonObject &config, long long ms)
{
    setSwitching(config, "transition1to0", qint64(ms));
}

qint64 ConfigHandler::GetContextSwitchingTransition1To2(const QJsonObject &config)
{
    return switchingInteger(config, "transition1to2", 1000);
}

void ConfigHandler::SetContextSwitchingTransition1To2(QJsonObject &config, long long ms)
{
    setSwitching(config, "transition1to2", qint64(ms));
}

qint64 ConfigHandler::GetContextSwitchingTransition2To1(const QJsonObject &config)
{
    return switchingInteger(config, "transition2to1", 1000);
}

void ConfigHandler::SetContextSwitchingTransition2To1(QJsonObject &config, long long ms)
{
    setSwitching(config, "transition2to1", qint64(ms));
}
