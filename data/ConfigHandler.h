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
};
