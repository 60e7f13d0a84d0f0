/*
 * Checks the back end that the views bind to. It covers how a Backend::Cell becomes a QVariantMap
 * through Model, which keys and text forms that map carries, how the populate calls and sendData
 * emit their signals, and that each notifying property signals once per real change. Every case
 * builds its own Backend or Model, so no state crosses cases. Signals are watched with QSignalSpy,
 * and properties are written by name through the meta-object.
 */
#include "app/Backend.h"
#include "app/Model.h"

#include <QSignalSpy>
#include <QTest>

// The back end as the views see it: cell maps, value updates and notifying properties.
class TestBackend : public QObject
{
    Q_OBJECT

private:
    // Runs one cell through a fresh Model and takes back the first stored map, so a case sees the
    // form a view receives without going through Backend's signals.
    static QVariantMap firstMap(const Backend::Cell &cell)
    {
        Model model(nullptr);
        model.append(cell);
        return model.cells().value(0);
    }

private slots:
    void cellMapCarriesEveryField()
    {
        Backend::Cell cell;
        cell.index = 4;
        cell.channel = { 65, 66 };
        cell.type = Backend::BAR;
        cell.heading = QStringLiteral("Boat speed");
        cell.dataString = QStringLiteral("  6.50");
        cell.dataVal = 6.5;
        cell.colourBorder = QColor(0x12, 0x34, 0x56);
        cell.colourBackground = QColor(Qt::white);
        cell.colourHeading = QColor(Qt::red);
        cell.colourData = QColor(Qt::blue);
        cell.colourMisc = QColor(Qt::green);
        cell.analogueOverride = Backend::RUDDER;
        cell.min = -10;
        cell.max = 30;
        cell.x = 6;
        cell.y = 3;
        cell.spanX = 6;
        cell.spanY = 9;
        Backend::Rule rule;
        rule.channel = 66;
        rule.value = 2.5;
        rule.condition = Backend::GREATER_THAN;
        rule.colourBackground = QColor(Qt::yellow);
        cell.rules = { rule };

        const QVariantMap map = firstMap(cell);
        // The count pins the whole key set, so adding or dropping a key fails here even where no
        // value check below covers it.
        QCOMPARE(map.size(), 20);
        QCOMPARE(map.value("index"), QVariant(4));
        QCOMPARE(map.value("channel"), QVariant(QVariantList { 65, 66 }));
        // Enums are carried as plain ints, and the channel list as a QVariantList.
        QCOMPARE(map.value("type"), QVariant(int(Backend::BAR)));
        QCOMPARE(map.value("analogueOverride"), QVariant(int(Backend::RUDDER)));
        // min and max are carried as doubles.
        QCOMPARE(map.value("min"), QVariant(-10.0));
        QCOMPARE(map.value("max"), QVariant(30.0));
        QCOMPARE(map.value("heading"), QVariant(QStringLiteral("Boat speed")));
        QCOMPARE(map.value("dataString"), QVariant(QStringLiteral("  6.50")));
        QCOMPARE(map.value("dataVal"), QVariant(6.5));
        // Colours become lower-case #rrggbb text: 0x12, 0x34, 0x56 gives "#123456".
        QCOMPARE(map.value("colourBorder"), QVariant(QStringLiteral("#123456")));
        QCOMPARE(map.value("colourHeading"), QVariant(QStringLiteral("#ff0000")));
        QCOMPARE(map.value("colourMisc"), QVariant(QStringLiteral("#00ff00")));
        QCOMPARE(map.value("x"), QVariant(6));
        QCOMPARE(map.value("spanY"), QVariant(9));

        const QVariantList rules = map.value("rules").toList();
        QCOMPARE(rules.size(), 1);
        const QVariantMap ruleMap = rules.first().toMap();
        // Seven keys per rule. colourData was never set on this rule, yet it is still present, as
        // "#000000".
        QCOMPARE(ruleMap.size(), 7);
        QCOMPARE(ruleMap.value("condition"), QVariant(int(Backend::GREATER_THAN)));
        QCOMPARE(ruleMap.value("channel"), QVariant(66));
        QCOMPARE(ruleMap.value("value"), QVariant(2.5));
        QCOMPARE(ruleMap.value("colourBackground"), QVariant(QStringLiteral("#ffff00")));
        QCOMPARE(ruleMap.value("colourData"), QVariant(QStringLiteral("#000000")));
    }

    void cellWithoutRulesHasAnEmptyList()
    {
        // A default Cell still carries a rules key, as an empty list rather than a missing entry.
        const QVariantMap map = firstMap(Backend::Cell());
        QVERIFY(map.contains("rules"));
        QCOMPARE(map.value("rules").toList().size(), 0);
    }

    void graphPeriodOutsideTheSpansIsFiveMinutes_data()
    {
        // Periods of 300, 900 and 604800 seconds pass through unchanged. 1800 and 0 are not among
        // the accepted spans and are sent as 300.
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("sent");
        QTest::newRow("5 min") << 300 << 300;
        QTest::newRow("15 min") << 900 << 900;
        QTest::newRow("week") << 604800 << 604800;
        QTest::newRow("half an hour") << 1800 << 300;
        QTest::newRow("zero") << 0 << 300;
    }
    void graphPeriodOutsideTheSpansIsFiveMinutes()
    {
        QFETCH(int, period);
        QFETCH(int, sent);
        Backend::Cell cell;
        // The int is cast straight to GraphPeriod, so values with no enumerator reach the model
        // too.
        cell.graphperiod = GraphPeriod(period);
        QCOMPARE(firstMap(cell).value("graphperiod").toInt(), sent);
    }

    void colourTextDropsAlpha_data()
    {
        // Alpha is dropped and hex digits are lower-cased: 0xaabbcc at alpha 0x80 gives "#aabbcc",
        // and "#ABCDEF" gives "#abcdef".
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("text");
        QTest::newRow("black") << QColor(Qt::black) << "#000000";
        QTest::newRow("half transparent") << QColor(0xaa, 0xbb, 0xcc, 0x80) << "#aabbcc";
        QTest::newRow("upper-case name") << QColor(QStringLiteral("#ABCDEF")) << "#abcdef";
    }
    void colourTextDropsAlpha()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, text);
        QCOMPARE(Model::colourText(colour), text);
    }

    void pagesKeepTheirOrder()
    {
        Backend backend;
        // One emission carries the whole page as a QList<QVariantMap>, in the order the cells were
        // passed.
        QSignalSpy grid(&backend, &Backend::gridModelEmitted);
        Backend::Cell first;
        first.index = 0;
        Backend::Cell second;
        second.index = 1;
        backend.populateGrid({ first, second });
        QCOMPARE(grid.size(), 1);
        const auto maps = grid.first().first().value<QList<QVariantMap>>();
        QCOMPARE(maps.size(), 2);
        QCOMPARE(maps.at(1).value("index").toInt(), 1);
    }

    void manOverboardPageSetsItsFlagFirst()
    {
        Backend backend;
        QList<bool> showAtEmission;
        // This is connected before the spies, so it reads MOB_Show at the moment the model goes
        // out and shows whether the flag was already written.
        connect(&backend, &Backend::mobModelEmitted, this,
                [&] { showAtEmission << backend.property("MOB_Show").toBool(); });
        QSignalSpy flag(&backend, &Backend::mobShowEmitted);
        QSignalSpy model(&backend, &Backend::mobModelEmitted);

        backend.populateMOB(false, { Backend::Cell() });
        // MOB_Show defaults to true, so writing false notifies once, and it does so before the
        // model is emitted.
        QCOMPARE(showAtEmission, QList<bool> { false });
        QCOMPARE(flag.size(), 1);
        QCOMPARE(model.first().first().value<QList<QVariantMap>>().size(), 1);

        // The same flag again gives no notification, but the model is emitted on every call, even
        // with no cells.
        backend.populateMOB(false, {});
        QCOMPARE(flag.size(), 1);
        QCOMPARE(model.size(), 2);
    }

    void valueUpdateCarriesTextAndNumber()
    {
        Backend backend;
        QSignalSpy updates(&backend, &Backend::updateCell);
        Backend::CellData data;
        data.channel = 65;
        data.dataString = QStringLiteral("  6.50");
        data.dataVal = 6.5;
        // sendData emits updateCell with the channel and a map of exactly the two data fields,
        // with nothing of the cell's layout.
        backend.sendData(data);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().at(0).toInt(), 65);
        const QVariantMap map = updates.first().at(1).toMap();
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value("dataString"), QVariant(QStringLiteral("  6.50")));
        QCOMPARE(map.value("dataVal"), QVariant(6.5));
    }

    // Views bind the properties and rely on one notification per real change.
    void propertiesNotifyOnlyOnChange_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QVariant>("changed");
        QTest::newRow("menuIndex") << QByteArray("menuIndex") << QVariant(0) << QVariant(3);
        QTest::newRow("cellIndex") << QByteArray("cellIndex") << QVariant(0) << QVariant(-1);
        QTest::newRow("digit") << QByteArray("digit") << QVariant(-1) << QVariant(2);
        QTest::newRow("openDropdown") << QByteArray("openDropdown") << QVariant(-1) << QVariant(1);
        // state is written by its name as a string.
        QTest::newRow("state by name") << QByteArray("state") << QVariant(QStringLiteral("DATA"))
                                       << QVariant(QStringLiteral("MENU"));
        QTest::newRow("MOB") << QByteArray("MOB") << QVariant(false) << QVariant(true);
        QTest::newRow("MOB_Show") << QByteArray("MOB_Show") << QVariant(true) << QVariant(false);
        QTest::newRow("alarm") << QByteArray("alarm") << QVariant(false) << QVariant(true);
        QTest::newRow("alarm_Show")
            << QByteArray("alarm_Show") << QVariant(true) << QVariant(false);
        QTest::newRow("warning") << QByteArray("warning") << QVariant(false) << QVariant(true);
        QTest::newRow("keylock") << QByteArray("keylock") << QVariant(false) << QVariant(true);
        QTest::newRow("darkMode") << QByteArray("darkMode") << QVariant(false) << QVariant(true);
        QTest::newRow("warningTitle") << QByteArray("warningTitle") << QVariant(QString())
                                      << QVariant(QStringLiteral("Low Voltage"));
        QTest::newRow("preset1") << QByteArray("preset1") << QVariant(QColor("#ff8080"))
                                 << QVariant(QColor("#102030"));
        QTest::newRow("preset2") << QByteArray("preset2") << QVariant(QColor("#80ff80"))
                                 << QVariant(QColor("#102030"));
        QTest::newRow("preset3") << QByteArray("preset3") << QVariant(QColor("#8080ff"))
                                 << QVariant(QColor("#102030"));
    }
    void propertiesNotifyOnlyOnChange()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, initial);
        QFETCH(QVariant, changed);
        Backend backend;
        const QMetaProperty meta
            = backend.metaObject()->property(backend.metaObject()->indexOfProperty(property));
        QVERIFY(meta.hasNotifySignal());
        QSignalSpy notify(&backend, meta.notifySignal());

        // Each initial value is the default, so writing it must stay silent. A true return shows
        // the property is writable through the meta-object.
        QVERIFY(backend.setProperty(property, initial));
        QCOMPARE(notify.size(), 0);
        QVERIFY(backend.setProperty(property, changed));
        QCOMPARE(notify.size(), 1);
        // Writing the changed value a second time must not notify again.
        QVERIFY(backend.setProperty(property, changed));
        QCOMPARE(notify.size(), 1);
    }

    void notifySignalNames()
    {
        const QMetaObject *meta = &Backend::staticMetaObject;
        const auto notifyOf = [meta](const char *name) {
            return meta->property(meta->indexOfProperty(name)).notifySignal().name();
        };
        // These notify signals do not follow the xChanged pattern, so their exact names are pinned
        // here.
        QCOMPARE(notifyOf("state"), QByteArray("stateChange"));
        QCOMPARE(notifyOf("orientation"), QByteArray("orientationChange"));
        QCOMPARE(notifyOf("MOB"), QByteArray("mobEmitted"));
        QCOMPARE(notifyOf("MOB_Show"), QByteArray("mobShowEmitted"));
        QCOMPARE(notifyOf("alarm_Show"), QByteArray("alarmShowEmitted"));
        QCOMPARE(notifyOf("currentPage"), QByteArray("currentPageEmitted"));
    }

    void slotsWriteTheirProperties()
    {
        Backend backend;
        QSignalSpy orientation(&backend, &Backend::orientationChange);
        backend.changeOrientation(Qt::LandscapeOrientation);
        // orientation stores the Qt::ScreenOrientation value as an int: landscape 2, portrait 1.
        QCOMPARE(backend.property("orientation").toInt(), 2);
        backend.changeOrientation(Qt::PortraitOrientation);
        QCOMPARE(backend.property("orientation").toInt(), 1);
        backend.changeOrientation(Qt::PortraitOrientation);
        // Three calls give two signals, because the repeated portrait is no change.
        QCOMPARE(orientation.size(), 2);

        QSignalSpy page(&backend, &Backend::currentPageEmitted);
        backend.changePage(3);
        // A second changePage to the same page stays silent.
        backend.changePage(3);
        QCOMPARE(backend.property("currentPage").toInt(), 3);
        QCOMPARE(page.size(), 1);

        // showAlarm and menuTheme write alarm_Show and darkMode.
        backend.showAlarm(false);
        QCOMPARE(backend.property("alarm_Show").toBool(), false);
        backend.menuTheme(true);
        QCOMPARE(backend.property("darkMode").toBool(), true);
    }
};

// Runs every private slot above as a case, with each _data function feeding its rows.
QTEST_MAIN(TestBackend)
#include "tst_backend.moc"
