/*
 * Tests the config reader's static functions against hand-built and built-in JSON documents. It
 * checks which documents pass validation and the exact warning each failure logs, and the cells
 * and settings of the built-in document. It also covers how the readers fall back on missing or
 * mistyped values, page and cell lookups, and the enum-to-text tables. Data-driven rows carry Edit
 * callbacks that change a fresh three-page document, so each row states one deviation from a valid
 * baseline. The helpers copy nested JSON out, edit it and write it back, because toArray and
 * toObject return copies.
 */
#include "data/ConfigHandler.h"
#include "tests/support/StoreSandbox.h"

#include <QJsonArray>
#include <QTest>

#include <cmath>

using Edit = std::function<void(QJsonObject &)>;
// Registering the callback type lets it serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Edit)

namespace {

// A minimal field holding just the two keys validation requires; pos is a space-separated
// rectangle string.
QJsonObject field(int channel, const QString &pos)
{
    return { { "channelnumber", channel }, { "pos", pos } };
}

// A valid document of three one-cell pages.
QJsonObject threePages()
{
    QJsonArray pages;
    for (int i = 0; i < 3; ++i)
        pages << StoreSandbox::page({ field(65 + i, "0 0 12 12") });
    return StoreSandbox::minimalConfig(pages);
}

// Changes must be written back at every level: editing the copies returned by toArray and toObject
// alone leaves config untouched.
void editPage(QJsonObject &config, int index, const std::function<void(QJsonObject &)> &edit)
{
    QJsonArray pages = config["pagedefinitions"].toArray();
    QJsonObject page = pages[index].toObject();
    edit(page);
    pages[index] = page;
    config["pagedefinitions"] = pages;
}

void editField(QJsonObject &config, int pageIndex, int fieldIndex,
               const std::function<void(QJsonObject &)> &edit)
{
    // Reuses editPage, so the changed field array is stored back into its page and the page back
    // into the config.
    editPage(config, pageIndex, [&](QJsonObject &page) {
        QJsonArray fields = page["fielddefinitions"].toArray();
        QJsonObject f = fields[fieldIndex].toObject();
        edit(f);
        fields[fieldIndex] = f;
        page["fielddefinitions"] = fields;
    });
}

} // namespace

class TestConfigHandler : public QObject
{
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("warning"); // empty: the document is valid

        // Builds an Edit that deletes one top-level key; the key is captured as a pointer, so only
        // string literals are passed in.
        const auto remove = [](const char *key) {
            return Edit([key](QJsonObject &c) { c.remove(QLatin1String(key)); });
        };
        QTest::newRow("valid") << Edit([](QJsonObject &) {}) << "";
        QTest::newRow("orientation is optional") << remove("orientation") << "";
        // numberofpages 2 with three pages present is accepted, so the count acts as a minimum,
        // not an exact size.
        QTest::newRow("pages beyond the count")
            << Edit([](QJsonObject &c) { c["numberofpages"] = 2; }) << "";
        // 3.5 is not read as a whole number, so at least zero pages are required and the document
        // passes.
        QTest::newRow("fractional page count counts as 0")
            << Edit([](QJsonObject &c) { c["numberofpages"] = 3.5; }) << "";
        // Setting mobpage to the number 0 still passes, so validation checks only that the key is
        // present.
        QTest::newRow("mob page only has to exist")
            << Edit([](QJsonObject &c) { c["mobpage"] = 0; }) << "";
        QTest::newRow("fields beyond the count") << Edit([](QJsonObject &c) {
            editPage(c, 0, [](QJsonObject &p) { p["numberoffields"] = 0; });
        }) << "";
        QTest::newRow("pos is only tested for presence") << Edit([](QJsonObject &c) {
            editField(c, 0, 0, [](QJsonObject &f) { f["pos"] = "0 0 6"; });
        }) << "";

        // One row per required top-level key; orientation is not among them because validation
        // supplies it. The double space before the quoted key matches the logged text exactly, as
        // ignoreMessage needs.
        for (const char *key :
             { "numberofpages", "pagedefinitions", "showalarm", "showmob", "mobpage" })
            QTest::addRow("missing %s", key)
                << remove(key) << QStringLiteral("Config must contain property:  \"%1\"").arg(key);
        QTest::newRow("pages not an array")
            << Edit([](QJsonObject &c) { c["pagedefinitions"] = QJsonObject(); })
            << "Config expects array for property: pagedefinitions.";
        QTest::newRow("fewer pages than counted")
            << Edit([](QJsonObject &c) { c["numberofpages"] = 7; })
            << "Config must have at least ( 7 ) page definitions.";
        // A fourth entry past the declared count of three still fails, so every array element is
        // checked, not just the counted ones.
        QTest::newRow("page beyond the count not an object") << Edit([](QJsonObject &c) {
            QJsonArray pages = c["pagedefinitions"].toArray();
            pages << 5;
            c["pagedefinitions"] = pages;
        }) << "Each page definition must be a Json object.";
        // Removing keys from page 1 shows that pages after the first are checked too.
        for (const char *key : { "pagenumber", "numberoffields", "fielddefinitions" })
            QTest::addRow("page missing %s", key) << Edit([key](QJsonObject &c) {
                editPage(c, 1, [key](QJsonObject &p) { p.remove(QLatin1String(key)); });
            }) << QStringLiteral("Each page definition must contain property:  \"%1\"").arg(key);
        QTest::newRow("fields not an array") << Edit([](QJsonObject &c) {
            editPage(c, 2, [](QJsonObject &p) { p["fielddefinitions"] = "none"; });
        }) << "Config expects array for property: fielddefinitions.";
        QTest::newRow("fewer fields than counted") << Edit([](QJsonObject &c) {
            editPage(c, 0, [](QJsonObject &p) { p["numberoffields"] = 2; });
        }) << "Page must have at least ( 2 ) field definitions.";
        QTest::newRow("field not an object") << Edit([](QJsonObject &c) {
            editPage(c, 0, [](QJsonObject &p) {
                p["fielddefinitions"] = QJsonArray { field(1, "0 0 1 1"), "text" };
            });
        }) << "Each field definition must be a Json object.";
        for (const char *key : { "channelnumber", "pos" })
            QTest::addRow("field missing %s", key) << Edit([key](QJsonObject &c) {
                editField(c, 1, 0, [key](QJsonObject &f) { f.remove(QLatin1String(key)); });
            }) << QStringLiteral("Each field definition must contain property:  \"%1\"").arg(key);
    }
    // A row passes exactly when it expects no warning; in failing rows the named warning must
    // appear, so a different message fails the row.
    void validation()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, warning);
        QJsonObject config = threePages();
        edit(config);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(ConfigHandler::IsValidConfig(config), warning.isEmpty());
    }

    void validationInsertsOrientation()
    {
        QJsonObject config = threePages();
        config.remove("orientation");
        QVERIFY(ConfigHandler::IsValidConfig(config));
        // IsValidConfig takes the object by reference and writes the missing orientation back as
        // landscape.
        QCOMPARE(config["orientation"].toString(), QStringLiteral("landscape"));
    }

    void builtInDocumentIsValid()
    {
        QJsonObject config = StoreSandbox::defaultConfig();
        QVERIFY(!config.isEmpty());
        QVERIFY(ConfigHandler::IsValidConfig(config));
        // Six numbered pages, 0 to 5; the mob page is read separately as page -1 in builtInPages.
        QCOMPARE(ConfigHandler::GetPageCount(config), 6);
    }

    // The built-in pages, cell by cell: channels, rectangle, type and extras.
    void builtInPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QVariantList>("channels");
        QTest::addColumn<QStringList>("rectangles");
        QTest::addColumn<QList<int>>("types");
        // Rectangles are written as x y spanX spanY on a 12 by 12 grid; the mob page's first cell
        // fills the top half and the other two split the bottom half.
        QTest::newRow("mob") << -1 << QVariantList { 212, 213, 214 }
                             << QStringList { "0 0 12 6", "0 6 6 6", "6 6 6 6" }
                             << QList<int> { 0, 0, 0 };
        QTest::newRow("page 0") << 0 << QVariantList { 65 } << QStringList { "0 0 12 12" }
                                << QList<int> { 0 };
        QTest::newRow("page 1") << 1 << QVariantList { 256, 193, 109, 85, 73 }
                                << QStringList { "0 0 12 6", "0 6 6 3", "0 9 6 3", "6 9 6 3",
                                                 "6 6 6 3" }
                                << QList<int> { 0, 0, 0, 0, 0 };
        QTest::newRow("page 2") << 2 << QVariantList { 73, 235, 233 }
                                << QStringList { "0 0 7 12", "7 6 5 6", "7 0 5 6" }
                                << QList<int> { 1, 0, 0 };
        QTest::newRow("page 3") << 3 << QVariantList { 109, 85 }
                                << QStringList { "0 0 12 6", "0 6 12 6" } << QList<int> { 2, 2 };
        QTest::newRow("page 4") << 4 << QVariantList { 56, 57, 58, 59 }
                                << QStringList { "0 0 3 12", "3 0 3 12", "6 0 3 12", "9 0 3 12" }
                                << QList<int> { 3, 3, 3, 3 };
        QTest::newRow("page 5") << 5 << QVariantList { 77, 65, 193, 81 }
                                << QStringList { "0 0 5 4", "0 4 5 4", "0 8 5 4", "5 0 7 12" }
                                << QList<int> { 0, 0, 0, 1 };
    }
    void builtInPages()
    {
        QFETCH(int, page);
        QFETCH(QVariantList, channels);
        QFETCH(QStringList, rectangles);
        QFETCH(QList<int>, types);
        const QJsonObject config = StoreSandbox::defaultConfig();
        // Page -1 selects the mob page here, as it does in GetCellDef.
        const QList<Backend::Cell> cells = ConfigHandler::GetCellDefinitions(config, page);
        QCOMPARE(cells.size(), channels.size());
        for (int i = 0; i < cells.size(); ++i) {
            const Backend::Cell &cell = cells[i];
            // Each built-in cell carries a single channel, wrapped in a list.
            QCOMPARE(cell.channel, QVariantList { channels[i] });
            QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                         .arg(cell.x)
                         .arg(cell.y)
                         .arg(cell.spanX)
                         .arg(cell.spanY),
                     rectangles[i]);
            QCOMPARE(int(cell.type), types[i]);
            // Border, background and heading colours are the same defaults for every built-in
            // cell.
            QCOMPARE(cell.colourBorder, QColor("#7f7f7f"));
            QCOMPARE(cell.colourBackground, QColor(Qt::black));
            QCOMPARE(cell.colourHeading, QColor(Qt::white));
            // Only graph cells draw data in blue; all others use white.
            QCOMPARE(cell.colourData,
                     cell.type == Backend::GRAPH ? QColor(Qt::blue) : QColor(Qt::white));
            if (cell.type == Backend::GRAPH)
                QCOMPARE(cell.graphperiod, PERIOD_HOUR);
            if (cell.type == Backend::BAR) {
                QCOMPARE(cell.max, 2000.0);
                QCOMPARE(cell.min, 0.0);
            } else {
                // Non-bar cells leave max unset as NaN; NaN never compares equal, hence isnan
                // instead of QCOMPARE.
                QVERIFY(std::isnan(cell.max));
            }
        }
    }

    void builtInSettings()
    {
        const QJsonObject config = StoreSandbox::defaultConfig();
        QCOMPARE(config["orientation"].toString(), QStringLiteral("landscape"));
        QCOMPARE(config["showalarm"].toBool(), true);
        QCOMPARE(config["showmob"].toBool(), false);
        QCOMPARE(config["nightmodelevel"].toInt(), -1);
        QCOMPARE(config["colours"].toObject(),
                 (QJsonObject { { "preset1", "#ff8080" },
                                { "preset2", "#80ff80" },
                                { "preset3", "#8080ff" } }));
        // Collects level, percent and buttonlevel per lighting entry, so the whole table is
        // compared in order in one step; every entry must use button colour w.
        QList<QList<int>> lighting;
        for (const QJsonValue &entry : config["lighting"].toArray()) {
            const QJsonObject o = entry.toObject();
            QCOMPARE(o["buttoncolour"].toString(), QStringLiteral("w"));
            lighting << QList<int> { o["level"].toInt(), o["percent"].toInt(),
                                     o["buttonlevel"].toInt() };
        }
        QCOMPARE(lighting,
                 (QList<QList<int>> { { 0, 100, 5 }, { 1, 1, 1 }, { 2, 30, 2 }, { 4, 70, 5 } }));
        const QJsonObject switching = config["contextswitching"].toObject();
        QCOMPARE(switching["enprestart"].toBool(), true);
        QCOMPARE(switching["switchingvarch"].toInt(), 89);
        QCOMPARE(switching["maxlimit"].toInt(), 135);
        // Night colours of the built-in pages.
        const QList<Backend::Cell> mob = ConfigHandler::GetMOBCellDefinitions(config, true);
        QCOMPARE(mob.first().colourBorder, QColor(Qt::red));
        QCOMPARE(mob.first().colourMisc, QColor(Qt::white)); // "0xffffff" is no colour
        QCOMPARE(ConfigHandler::GetNightModeCellDefinitions(config, 2).first().colourMisc,
                 QColor(Qt::red));
        QCOMPARE(ConfigHandler::GetNightModeCellDefinitions(config, 4).first().colourHeading,
                 QColor("#7f7f7f"));
    }

    void readersFallBack_data()
    {
        QTest::addColumn<QJsonObject>("holder");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("period");
        QTest::addColumn<double>("max");
        QTest::addColumn<QJsonArray>("channels");
        // NaN marks rows that expect no max; readersFallBack compares those rows specially.
        const double nan = std::nan("");
        // With nothing set, the readers give type 0, period 300, no max and a single null channel.
        QTest::newRow("nothing set")
            << QJsonObject {} << 0 << 300 << nan << QJsonArray { QJsonValue() };
        // Type names match case-sensitively, so Graph falls back like an absent type.
        QTest::newRow("type in other case") << QJsonObject { { "type", "Graph" } } << 0 << 300
                                            << nan << QJsonArray { QJsonValue() };
        // Values of the wrong JSON type fall back too, except channelnumber, which is returned as
        // stored, here the string 65.
        QTest::newRow("mistyped values") << QJsonObject {
            { "type", 2 }, { "graphtype", "year" }, { "max", "10" }, { "channelnumber", "65" }
        } << 0 << 300 << nan << QJsonArray { "65" };
        // week maps to 604800, which is 7 × 86400; graph reads as type 2, and max is taken as
        // given.
        QTest::newRow("graph of a week") << QJsonObject {
            { "type", "graph" }, { "graphtype", "week" }, { "max", 7.5 }, { "channelnumber", 65 }
        } << 2 << 604800 << 7.5 << QJsonArray { 65 };
        // A channel array is returned whole; bar reads as type 3.
        QTest::newRow("bar with channel list")
            << QJsonObject { { "type", "bar" }, { "channelnumber", QJsonArray { 65, 66 } } } << 3
            << 300 << nan << QJsonArray { 65, 66 };
    }
    void readersFallBack()
    {
        QFETCH(QJsonObject, holder);
        QFETCH(int, type);
        QFETCH(int, period);
        QFETCH(double, max);
        QFETCH(QJsonArray, channels);
        QCOMPARE(int(ConfigHandler::GetCellType(holder)), type);
        QCOMPARE(int(ConfigHandler::GetGraphPeriod(holder)), period);
        const double readMax = ConfigHandler::GetCellMax(holder);
        // Rows expecting NaN only need a NaN result, since NaN == NaN is false.
        QVERIFY(std::isnan(max) ? std::isnan(readMax) : readMax == max);
        // Channels come back as an array: one number becomes a one-element array, and a missing
        // key becomes [null].
        QCOMPARE(ConfigHandler::GetChannelNumber(holder), channels);
    }

    void pageCountFallsBackToOne_data()
    {
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<int>("pages");
        // Undefined marks the row where the key is left out of the object altogether.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1;
        QTest::newRow("text") << QJsonValue("4") << 1;
        QTest::newRow("fraction") << QJsonValue(3.5) << 1;
        // 4294967296 is 2^32: whole, but too large for 32 bits, so it also falls back to one page.
        QTest::newRow("beyond 32 bits") << QJsonValue(4294967296.0) << 1;
        QTest::newRow("whole number") << QJsonValue(4.0) << 4;
    }
    // Unlike validation, which treats 3.5 as needing zero pages, this reader uses one page for
    // anything but a whole number that fits in 32 bits.
    void pageCountFallsBackToOne()
    {
        QFETCH(QJsonValue, count);
        QFETCH(int, pages);
        QJsonObject config;
        if (!count.isUndefined())
            config["numberofpages"] = count;
        QCOMPARE(ConfigHandler::GetPageCount(config), pages);
    }

    void lookups_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("cell");
        QTest::addColumn<bool>("found");
        QTest::newRow("first page") << 0 << 0 << true;
        // -1 selects the mob page; any other negative index is not found.
        QTest::newRow("mob page") << -1 << 0 << true;
        // Page 2 still exists in the array but lies at the declared count of two, so it is out of
        // range.
        QTest::newRow("page at the count") << 2 << 0 << false;
        QTest::newRow("other negative page") << -2 << 0 << false;
        QTest::newRow("cell past the end") << 1 << 1 << false;
        QTest::newRow("negative cell") << 0 << -1 << false;
    }
    void lookups()
    {
        QFETCH(int, page);
        QFETCH(int, cell);
        QFETCH(bool, found);
        QJsonObject config = threePages();
        config["numberofpages"] = 2; // the third page is never found
        config["mobpage"] = StoreSandbox::page({ field(212, "0 0 12 12") });
        QJsonArray pages, fields;
        QJsonObject pageObject, fieldObject;
        // GetCellDef reports success and writes what it located into the out-parameters; the test
        // then inspects the field object and the page list.
        QCOMPARE(
            ConfigHandler::GetCellDef(config, page, cell, pages, pageObject, fields, fieldObject),
            found);
        if (found) {
            // Page i holds channel 65 + i from threePages, and the mob page holds 212.
            QCOMPARE(fieldObject["channelnumber"].toInt(), page == -1 ? 212 : 65 + page);
            QCOMPARE(pages.isEmpty(), page == -1); // the page list is handed out for writers
        }
    }

    void fieldOutOfBoundsWarns()
    {
        const QJsonObject page = StoreSandbox::page({ field(1, "0 0 1 1") });
        QTest::ignoreMessage(QtWarningMsg, "Field definition out of bounds.");
        // A single-field page has only index 0, so asking for index 1 yields an empty object plus
        // a warning.
        QVERIFY(ConfigHandler::GetFieldDefinition(page, 1).isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Property fielddefinitions expects array.");
        // An object without fielddefinitions also yields an empty object, with its own warning.
        QVERIFY(ConfigHandler::GetFieldDefinition(QJsonObject {}, 0).isEmpty());
    }

    void enumerationTexts()
    {
        QCOMPARE(ConfigHandler::cellTypeToString.value(Backend::ANALOGUE),
                 QStringLiteral("analogue"));
        QCOMPARE(ConfigHandler::graphPeriodToString.value(PERIOD_HALFDAY),
                 QStringLiteral("halfday"));
        QCOMPARE(ConfigHandler::conditionToString.value(Backend::GREATER_THAN),
                 QStringLiteral("gt"));
        // Condition 3 has no entry, so value() returns an empty string rather than failing.
        QCOMPARE(ConfigHandler::conditionToString.value(Backend::Condition(3)), QString());
        const char *dials[]
            = { "spd", "dpt", "hdg", "awa", "twa", "clk", "rud", "dir", "prp", "rpm" };
        // Dial names map in list order to the values 1 through 10.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(int(ConfigHandler::GetAnalogueType({ { "analoguetype", dials[i] } })), i + 1);
        // Matching is case-sensitive, so the upper-case name falls back to NONE.
        QCOMPARE(ConfigHandler::GetAnalogueType({ { "analoguetype", "SPD" } }), Backend::NONE);
    }
};

// Runs the test with a core application only, without any GUI.
QTEST_GUILESS_MAIN(TestConfigHandler)
#include "tst_confighandler.moc"
