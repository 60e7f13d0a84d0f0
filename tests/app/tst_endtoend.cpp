// The display as a sailor sees it: the program started offscreen in a sandbox, the bus
// simulator feeding its display network on loopback, and the cells of the shown page
// read back from the window.

#include "app/Startup.h"
#include "data/DataStore.h"
#include "network/KVProtocol.h"
#include "tests/support/BusSimulator.h"
#include "tests/support/ProgramSandbox.h"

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

private:
    // Channel -> the value text its visible cell shows.
    static QMap<int, QString> shownCells(QQuickWindow *window)
    {
        QMap<int, QString> shown;
        auto *grid = window->findChild<QQuickItem *>(QStringLiteral("gridMain"));
        for (QQuickItem *item : grid->childItems()) {
            if (!item->isVisible())
                continue;
            const int channel = item->property("dataStruct").toMap().value("channel").toInt();
            shown.insert(channel,
                         item->findChild<QQuickItem *>(QStringLiteral("dataLabel"))
                             ->property("text")
                             .toString());
        }
        return shown;
    }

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
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
