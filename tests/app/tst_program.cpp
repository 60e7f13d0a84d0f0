#include "app/Backend.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "tests/support/FakeCellStore.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempHome.h"

#include <Variant.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

// The program's own start-up, run in this process in a temporary home, so that its
// window can be looked into. Commands, quitting and disk syncs are recorded, not done.
class TestProgram : public QObject
{
    Q_OBJECT

private:
    RecordingCommandRunner m_commands;
    RecordingLifecycle m_lifecycle;
    CountingSync m_sync;

    static QQuickItem *find(QQuickWindow *window, const char *name)
    {
        return window->findChild<QQuickItem *>(QLatin1String(name));
    }

    // Cell views of the shown page that carry the channel, in page order.
    static QList<QQuickItem *> cellsOf(QQuickWindow *window, int channel)
    {
        QList<QQuickItem *> cells;
        for (QQuickItem *item : find(window, "gridMain")->childItems()) {
            if (item->isVisible() && item->property("dataStruct").toMap().value("channel").toInt() == channel)
                cells.append(item);
        }
        return cells;
    }

    static QString shownText(QQuickItem *cell)
    {
        return cell->findChild<QQuickItem *>(QStringLiteral("dataLabel"))->property("text").toString();
    }

private slots:
    void startsOnTheDataScreenWithItsSerialNumber()
    {
        TempHome home;
        QVERIFY(home.write(QStringLiteral("serial"), "PNZ4471K209XYZ"));
        Startup startup(*qGuiApp);

        QCOMPARE(startup.engine().rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().first());
        QVERIFY(window);
        QCOMPARE(startup.backend().property("state").toInt(), int(Backend::DATA));
        QCOMPARE(find(window, "sceneItem")->property("state").toString(), QStringLiteral("DATA"));
        QCOMPARE(find(window, "startupMessage")->property("text").toString(),
                 QStringLiteral("PNZ4471K209"));
        QCOMPARE(startup.engine().rootContext()->contextProperty("DEVICE_NAME").toString(),
                 QString::fromLatin1(Variant::cDeviceName));
        QCOMPARE(startup.store().GetSerialNumber(), QStringLiteral("PNZ4471K209"));
        QCOMPARE(QGuiApplication::font().family(), QStringLiteral("Roboto Mono"));
        QCOMPARE(QGuiApplication::font().pointSize(), 1000);
        // The boot splash is told the stored orientation; the window was created.
        QVERIFY(!m_commands.calls.isEmpty());
        QCOMPARE(m_commands.calls.last().program, QStringLiteral("fw_setenv"));
        QCOMPARE(m_commands.calls.last().args,
                 QStringList({ QStringLiteral("splash_orientation"), QStringLiteral("0") }));
        QVERIFY(m_lifecycle.exitCodes.isEmpty());
    }

    // The road of one value: the store's page from its built-in configuration, a value
    // stored, and the cell of that channel shows it; a dead channel turns " OFF".
    void aStoredValueReachesItsCell()
    {
        TempHome home;
        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().first());

        QTRY_VERIFY(find(window, "gridMain")->isVisible());
        QTRY_COMPARE(cellsOf(window, 65).size(), 1);
        QCOMPARE(shownText(cellsOf(window, 65).first()), QStringLiteral(" OFF"));

        startup.store().SetChannelData(65, 6.5, QStringLiteral("  6.50"), 0, 1);
        QCOMPARE(shownText(cellsOf(window, 65).first()), QStringLiteral("  6.50"));
    }

    void aPageOfTheStoreIsShownWhole()
    {
        TempHome home;
        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().first());
        QTRY_VERIFY(find(window, "gridMain")->isVisible());

        emit startup.store().ConfigUpdate(FakeCellStore::nineCells({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
        for (int channel = 1; channel <= 9; ++channel)
            QTRY_COMPARE(cellsOf(window, channel).size(), 1);
        QCOMPARE(cellsOf(window, 65).size(), 0);
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
