// The display as a sailor sees it: the program started offscreen in a sandbox, the bus
// simulator feeding its display network on loopback, keys pressed at the keypad of a
// scripted microcontroller, and the cells of the shown page read back from the window.

#include "app/Backend.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "menu/MenuHandler.h"
#include "network/KVProtocol.h"
#include "tests/support/BusSimulator.h"
#include "tests/support/FakeMicrocontroller.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/ShownCells.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void simulatedValuesAppearInTheirCells()
    {
        ProgramSandbox sandbox;
        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
        QVERIFY(window);

        // The built-in second page: position, depth, wind direction and speed, heading.
        startup.store().SetActivePage(1);
        const QList<int> channels { 256, 193, 109, 85, 73 };
        QTRY_COMPARE(shownCells(window).keys(), QList<int>({ 73, 85, 109, 193, 256 }));
        for (int channel : channels)
            QCOMPARE(shownCells(window).value(channel), QStringLiteral(" OFF"));

        BusSimulator simulator;
        QVERIFY(simulator.start(KVProtocol::cPortFastnet, 5));
        QVERIFY(simulator.waitForFinished());

        // Every cell shows what the store holds for its channel: a live value.
        for (int channel : channels) {
            QTRY_VERIFY2(shownCells(window).value(channel) != QStringLiteral(" OFF"),
                         qPrintable(QString::number(channel)));
            QCOMPARE(shownCells(window).value(channel), startup.store().GetChannelText(channel));
        }
        const QMap<int, QString> shown = shownCells(window);
        QVERIFY2(QRegularExpression("^ \\d{3}$").match(shown.value(73)).hasMatch(),
                 qPrintable(shown.value(73)));
        QVERIFY2(shown.value(256).contains(QLatin1Char('\n')), qPrintable(shown.value(256)));
    }

    // A key report on the microcontroller's serial line goes through the keypad reader
    // and the state machine to the store, and the window shows the next page, alive.
    void pageKeyAtTheKeypadShowsTheNextPage()
    {
        ProgramSandbox sandbox;
        FakeMicrocontroller microcontroller;
        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
        QVERIFY(window);
        QTRY_VERIFY(startup.stateMachine().isRunning());

        // The built-in first page: boat speed, log, wind, depth and others.
        QTRY_VERIFY(shownCells(window).contains(65));
        const QList<int> firstPage = shownCells(window).keys();

        BusSimulator simulator;
        QVERIFY(simulator.start(KVProtocol::cPortFastnet, 5));
        QVERIFY(simulator.waitForFinished());

        // Page key (bit 0) pressed and let go.
        microcontroller.send("KB1\r\nKB0\r\n");

        QTRY_COMPARE(shownCells(window).keys(), QList<int>({ 73, 85, 109, 193, 256 }));
        QVERIFY(shownCells(window).keys() != firstPage);
        QCOMPARE(startup.backend().property("currentPage").toInt(), 1);
        QCOMPARE(startup.backend().property("state").value<Backend::State>(), Backend::DATA);
        QTRY_VERIFY(shownCells(window).value(73) != QStringLiteral(" OFF"));
        QCOMPARE(shownCells(window).value(73), startup.store().GetChannelText(73));

        // The menu key opens the menu; the page key at its top leaves it again.
        microcontroller.send("KB8\r\nKB0\r\n");
        QTRY_COMPARE(startup.backend().property("state").value<Backend::State>(), Backend::MENU);
        microcontroller.send("KB1\r\nKB0\r\n");
        QTRY_COMPARE(startup.backend().property("state").value<Backend::State>(), Backend::DATA);
        QCOMPARE(startup.store().GetActivePage(false), 1);
    }

    // "Force Bootload" of the menu's service page starts the microcontroller's firmware
    // transfer as the web interface's request does; without a firmware file it says so.
    void menuBootloadStartsTheFirmwareTransfer()
    {
        ProgramSandbox sandbox;
        FakeMicrocontroller microcontroller;
        Startup startup(*qGuiApp);
        LogCapture log;
        emit startup.menu().forceBootload();
        QTRY_COMPARE(log.count(QStringLiteral("No Hex file present - skip PIC update")), 1);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
