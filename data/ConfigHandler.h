#pragma once

// Reading and editing of the configuration document ("config.json"). Every function
// works on the document (or a page or field object of it) that it is given and
// touches nothing else: no file, no signal. Readers never fail; a missing or
// mistyped value gives the reader's default.

#include "app/Backend.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace Config {
inline const QString cNightModeLevel = QStringLiteral("nightmodelevel");
} // namespace Config

class ConfigHandler : public QObject
{
public:
    // Texts written for the enumerations; a value missing here is written as "".
    static const QMap<Backend::CellType, QString> cellTypeToString;
    static const QMap<GraphPeriod, QString> graphPeriodToString;
    static const QMap<Backend::Condition, QString> conditionToString;

    // Validation. IsValidConfig inserts "orientation": "landscape" when it is absent.
    static bool IsValidConfig(QJsonObject &config);
    static bool IsValidPage(QJsonObject &page);
    static bool IsValidField(QJsonObject &field);

    // Pages and fields. Page -1 is the man-overboard page "mobpage".
    [[nodiscard]] static int GetPageCount(const QJsonObject &config);
    [[nodiscard]] static int GetFieldCount(const QJsonObject &page);
    [[nodiscard]] static QJsonObject GetFieldDefinition(const QJsonObject &page, int index);
    // Find a page (or one field of it) and hand out the objects a writer stores back.
    static bool GetPageDef(const QJsonObject &config, int page, QJsonArray &pages,
                           QJsonObject &pageObject, QJsonArray &fields);
    static bool GetCellDef(const QJsonObject &config, int page, int cell, QJsonArray &pages,
                           QJsonObject &pageObject, QJsonArray &fields, QJsonObject &field);

    // Fields.
    [[nodiscard]] static QJsonArray GetChannelNumber(const QJsonObject &field);
    [[nodiscard]] static Backend::CellType GetCellType(const QJsonObject &field);
    [[nodiscard]] static Backend::CellType GetCellType(const QJsonObject &config, int page,
                                                       int cell);
    [[nodiscard]] static Backend::AnalogueOverride GetAnalogueType(const QJsonObject &field);
    [[nodiscard]] static GraphPeriod GetGraphPeriod(const QJsonObject &field);
    [[nodiscard]] static GraphPeriod GetGraphPeriod(const QJsonObject &config, int page, int cell);
    [[nodiscard]] static double GetCellMax(const QJsonObject &field);
    [[nodiscard]] static double GetCellMax(const QJsonObject &config, int page, int cell);
    [[nodiscard]] static double GetCellMin(const QJsonObject &field);
    [[nodiscard]] static double GetCellMin(const QJsonObject &config, int page, int cell);

    // Cells of a page, day or night, with their colours resolved.
    [[nodiscard]] static QList<Backend::Cell> GetCellsFromPage(const QJsonObject &page,
                                                               const QJsonObject &config);
    [[nodiscard]] static QList<Backend::Cell> GetCellDefinitions(const QJsonObject &config,
                                                                 int page);
    [[nodiscard]] static QList<Backend::Cell> GetNightModeCellDefinitions(const QJsonObject &config,
                                                                          int page);
    [[nodiscard]] static QList<Backend::Cell> GetMOBCellDefinitions(const QJsonObject &config,
                                                                    bool night);
    static void ApplyNightmodeDefs(const QJsonObject &config, QList<Backend::Cell> &cells,
                                   const QJsonObject &page, const QJsonArray &fields);
    [[nodiscard]] static QList<Backend::Rule> GetRules(const QJsonObject &holder,
                                                       const QJsonObject &config);
    [[nodiscard]] static QList<Backend::Rule> GetRules(const QJsonObject &config, int page,
                                                       int cell, bool night);

    // Colour texts of a holder resolved to colours (preset references looked up).
    [[nodiscard]] static QColor GetHeadingColour(const QJsonObject &holder,
                                                 const QJsonObject &config, const QColor &fallback);
    [[nodiscard]] static QColor GetFontColour(const QJsonObject &holder, const QJsonObject &config,
                                              const QColor &fallback);
    [[nodiscard]] static QColor GetBackgroundColour(const QJsonObject &holder,
                                                    const QJsonObject &config,
                                                    const QColor &fallback);
    [[nodiscard]] static QColor GetMiscColour(const QJsonObject &holder, const QJsonObject &config,
                                              const QColor &fallback);
    [[nodiscard]] static QColor GetBorderColour(const QJsonObject &holder,
                                                const QJsonObject &config, const QColor &fallback);
    [[nodiscard]] static QColor GetSplashBackgroundColour(const QJsonObject &config,
                                                          const QColor &fallback);
    [[nodiscard]] static QColor GetColourPreset(const QJsonObject &config, colourPreset preset,
                                                const QColor &fallback);
    // The stored text of one colour, unresolved ("preset2" stays "preset2").
    [[nodiscard]] static QString GetColour(const QJsonObject &config, int page, int cell,
                                           cellColour colour, bool night, int rule);

    // Writing pages and cells back: the objects GetPageDef and GetCellDef handed out,
    // once edited, go back into "mobpage" (page -1) or "pagedefinitions".
    static void StorePageDef(QJsonObject &config, int page, QJsonArray pages,
                             QJsonObject pageObject, const QJsonArray &fields);
    static void StoreCellDef(QJsonObject &config, int page, int cell, const QJsonArray &pages,
                             const QJsonObject &pageObject, QJsonArray fields,
                             const QJsonObject &field);

    // Page and cell editing. Writers change nothing when the page or cell is not found.
    static int AddPage(QJsonObject &config, bool dark);
    static void DeletePage(QJsonObject &config, int page);
    static void SetActivePage(int page, QJsonObject &config);
    static void SetChannel(QJsonObject &config, int page, int cell, int channel);
    static void SetCellType(QJsonObject &config, int page, int cell, Backend::CellType type);
    static void SetGraphPeriod(QJsonObject &config, int page, int cell, GraphPeriod period);
    static void SetCellMax(QJsonObject &config, int page, int cell, double value);
    static void SetCellMin(QJsonObject &config, int page, int cell, double value);
    // Rewrites a page's fields from its day cells, keeping at night only what differs.
    static void SetFields(QJsonObject &config, int page, const QList<Backend::Cell> &day,
                          const QList<Backend::Cell> &night);

    // Colour and rule editing, day or night. A night edit keeps in the cell's
    // "nightmode" only what differs from the day cell; a night "rules" list replaces
    // the day list as a whole. Rule index -1 (or any negative) is the cell's own colour.
    static void SetColour(QJsonObject &config, int page, int cell, cellColour colour,
                          const QColor &value, bool night, int rule);
    static void SetColourToPreset(QJsonObject &config, int page, int cell, cellColour colour,
                                  colourPreset preset, bool night, int rule);
    static void SetColourPreset(QJsonObject &config, colourPreset preset, const QColor &value);
    static void AddRule(QJsonObject &config, int page, int cell, bool night);
    static void RemoveRule(QJsonObject &config, int page, int cell, int rule, bool night);
    static void SetRuleCondition(QJsonObject &config, int page, int cell, int rule,
                                 Backend::Condition condition, bool night);
    static void SetRuleValue(QJsonObject &config, int page, int cell, int rule, double value,
                             bool night);
    static void ClearNightModeCellDefinitions(QJsonObject &config, int page, int cell);
    // Deep equality: the same JSON types throughout, numbers by value, objects by key.
    [[nodiscard]] static bool jsonEqual(const QJsonValue &a, const QJsonValue &b);

    // Device settings kept in the document.
    [[nodiscard]] static bool GetShowMOB(const QJsonObject &config);
    static void SetShowMOB(QJsonObject &config, bool show);
    [[nodiscard]] static bool GetShowAlarm(const QJsonObject &config);
    static void SetShowAlarm(QJsonObject &config, bool show);
    [[nodiscard]] static bool GetSoundAlarm(const QJsonObject &config);
    static void SetSoundAlarm(QJsonObject &config, bool sound);
    [[nodiscard]] static unsigned char GetKeypadSensitivity(const QJsonObject &config);
    static void SetKeypadSensitivity(QJsonObject &config, unsigned char sensitivity);
    [[nodiscard]] static bool NetworkLightingEnabled(const QJsonObject &config);
    static void SetNetworkLightingEnabled(QJsonObject &config, bool on);
    [[nodiscard]] static unsigned char GetNightModeLevel(const QJsonObject &config);
    static void SetNightModeLevel(QJsonObject &config, unsigned char level);
    // Whether the cells are shown in their night colours at a lighting level.
    [[nodiscard]] static bool IsNightModeEnabled(const QJsonObject &config, unsigned char level);

    // Per lighting level (0, 1, 2 and 4); a level without a usable entry has built-in values.
    [[nodiscard]] static int GetLightingPercent(const QJsonObject &config, int level);
    static void SetLightingPercent(QJsonObject &config, int level, int percent);
    [[nodiscard]] static unsigned char GetButtonLightingLevel(const QJsonObject &config, int level);
    static void SetButtonLightingLevel(QJsonObject &config, int level, unsigned char buttonLevel);
    [[nodiscard]] static ButtonLighting GetButtonLightingColour(const QJsonObject &config,
                                                                int level);
    static void SetButtonLightingColour(QJsonObject &config, int level, ButtonLighting colour);

    [[nodiscard]] static QJsonObject GetSplashScreen(const QJsonObject &config);
    [[nodiscard]] static bool GetPowerSaveEnabled(const QJsonObject &config);
    static void SetPowerSaveEnabled(QJsonObject &config, bool powerSave);

    [[nodiscard]] static Qt::ScreenOrientation GetOrientation(const QJsonObject &config);
    static void SetOrientation(QJsonObject &config, Qt::ScreenOrientation orientation);

    // Automatic page switching ("contextswitching").
    [[nodiscard]] static bool IsContextSwitchingEnabled(const QJsonObject &config);
    static void SetContextSwitchingEnabled(QJsonObject &config, bool enabled);
    [[nodiscard]] static bool IsContextSwitchingPreStartEnabled(const QJsonObject &config);
    static void SetContextSwitchingPreStartEnabled(QJsonObject &config, bool enabled);
    [[nodiscard]] static int GetContextSwitchingTimerChannel(const QJsonObject &config);
    [[nodiscard]] static int GetContextSwitchingTimeToDisplayTimer(const QJsonObject &config);
    static void SetContextSwitchingTimeToDisplayTimer(QJsonObject &config, int minutes);
    [[nodiscard]] static int GetSwitchingVariableChannel(const QJsonObject &config);
    static void SetSwitchingVariableChannel(QJsonObject &config, unsigned char channel);
    [[nodiscard]] static double GetContextSwitchingMinLimit(const QJsonObject &config);
    static void SetContextSwitchingMinLimit(QJsonObject &config, double limit);
    [[nodiscard]] static double GetContextSwitchingMaxLimit(const QJsonObject &config);
    static void SetContextSwitchingMaxLimit(QJsonObject &config, double limit);
    [[nodiscard]] static qint64 GetContextSwitchingTransition0To1(const QJsonObject &config);
    static void SetContextSwitchingTransition0To1(QJsonObject &config, long long ms);
    [[nodiscard]] static qint64 GetContextSwitchingTransition1To0(const QJsonObject &config);
    static void SetContextSwitchingTransition1To0(QJsonObject &config, long long ms);
    [[nodiscard]] static qint64 GetContextSwitchingTransition1To2(const QJsonObject &config);
    static void SetContextSwitchingTransition1To2(QJsonObject &config, long long ms);
    [[nodiscard]] static qint64 GetContextSwitchingTransition2To1(const QJsonObject &config);
    static void SetContextSwitchingTransition2To1(QJsonObject &config, long long ms);
};
