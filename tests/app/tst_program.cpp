#include "app/Backend.h"
#include "app/PICCommunication.h"
#include "app/Startup.h"
#include "data/DataStore.h"
#include "graphs/GraphDataStore.h"
#include "graphs/GraphHistoryFile.h"
#include "tests/support/FakeCellStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProgramSandbox.h"

#include <Variant.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

// The program's own start-up, run in this process in a sandbox, so that its window
// can be looked into.
class TestProgram : public QObject
{
    Q_OBJECT

private:
    static QQuickItem *find(QQuickWindow *window, const char *name)
    {
        return window->findChild<QQuickItem *>(QLatin1String(name));
    }

    // Cell views of the shown page that carry the channel, in page order.
    static QList<QQuickItem *> cellsOf(QQuickWindow *window, int channel)
    {
        QList<QQuickItem *> cells;
        for (QQuickItem *item : find(window, "gridMain")->childItems()) {
            if (item->isVisible()
                && item->property("dataStruct").toMap().value("channel").toInt() == channel)
                cells.append(item);
        }
        return cells;
    }

    static QString shownText(QQuickItem *cell)
    {
        return cell->findChild<QQuickItem *>(QStringLiteral("dataLabel"))
            ->property("text")
            .toString();
    }

private slots:
    void startsOnTheDataScreenWithItsSerialNumber()
    {
        ProgramSandbox sandbox;
        QVERIFY(sandbox.store.home.write(QStringLiteral("serial"), "PNZ4471K209XYZ"));
        LogCapture log;
        Startup startup(*qGuiApp);
        QVERIFY(!startup.store().GetSOMVersion().isEmpty());
        QCOMPARE(log.count(QStringLiteral("SOM version ") + startup.store().GetSOMVersion()), 1);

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
        QVERIFY(!sandbox.store.runner.calls.isEmpty());
        QCOMPARE(sandbox.store.runner.calls.last().program, QStringLiteral("fw_setenv"));
        QCOMPARE(sandbox.store.runner.calls.last().args,
                 QStringList({ QStringLiteral("splash_orientation"), QStringLiteral("0") }));
        QVERIFY(sandbox.store.lifecycle.exitCodes.isEmpty());
    }

    // The keypad test page asks for the microcontroller's serial traffic and gets it at once.
    void testPageTextComesFromTheMicrocontrollerLink()
    {
        ProgramSandbox sandbox;
        Startup startup(*qGuiApp);
        startup.microcontroller().offsetLine = QStringLiteral("OFFSET 12");
        QSignalSpy texts(&startup.backend(), &Backend::testPageText);
        emit startup.backend().RequestTestPageText();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().at(0).toString(), startup.microcontroller().getLogText());
        QCOMPARE(texts.first().at(1).toString(), QStringLiteral("OFFSET 12"));
    }

    // The road of one value: the store's page from its built-in configuration, a value
    // stored, and the cell of that channel shows it; a dead channel turns " OFF".
    void aStoredValueReachesItsCell()
    {
        ProgramSandbox sandbox;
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
        ProgramSandbox sandbox;
        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().first());
        QTRY_VERIFY(find(window, "gridMain")->isVisible());

        emit startup.store().ConfigUpdate(FakeCellStore::nineCells({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
        for (int channel = 1; channel <= 9; ++channel)
            QTRY_COMPARE(cellsOf(window, channel).size(), 1);
        QCOMPARE(cellsOf(window, 65).size(), 0);
    }

    // The road of one graph: the saved history loads at the first network time and goes
    // to the graph cells of the shown page; a cell's request is answered from it; a
    // stored value reaches the history.
    void graphHistoryReachesTheGraphCells()
    {
        constexpr qint64 savedAt = 1'700'000'000'000;
        ProgramSandbox sandbox;
        const QJsonArray fields {
            QJsonObject { { "channelnumber", 65 }, { "pos", "0 0 12 6" } },
            QJsonObject { { "channelnumber", 5 },
                          { "pos", "0 6 12 6" },
                          { "type", "graph" },
                          { "graphtype", "15min" } },
        };
        sandbox.store.writeConfig(StoreSandbox::minimalConfig({ StoreSandbox::page(fields) }));
        GraphSample sample;
        sample.append(5, 2.5);
        GraphHistoryFile::Spans spans;
        spans[1] = { sample, sample, sample };
        QVERIFY(sandbox.store.home.write(GraphDataStore::cFileName,
                                         GraphHistoryFile::write(savedAt, spans)));
        Startup startup(*qGuiApp);
        QSignalSpy graphs(&startup.backend(), &Backend::dataForGraph);
        const auto lastPoints
            = [&graphs] { return graphs.last().at(2).value<QList<QVariantMap>>(); };

        startup.store().UpdateTimestampEpoch(savedAt + 100);
        QCOMPARE(graphs.size(), 1);
        QCOMPARE(graphs.last().at(0).toInt(), 5);
        QCOMPARE(graphs.last().at(1).toInt(), 900);
        QCOMPARE(lastPoints().size(), 3);
        QCOMPARE(lastPoints().last().value("y").toDouble(), 2.5);

        // Only the first network time loads the file.
        QVERIFY(sandbox.store.home.write(GraphDataStore::cFileName, QByteArray()));
        startup.store().UpdateTimestampEpoch(savedAt + 200);
        QCOMPARE(graphs.size(), 1);

        emit startup.backend().requestNewGraph(1);
        QCOMPARE(graphs.size(), 2);
        QCOMPARE(lastPoints().size(), 3);
        emit startup.backend().requestNewGraph(0); // a text cell
        emit startup.backend().requestNewGraph(2); // beyond the page
        emit startup.backend().requestNewGraph(-1);
        QCOMPARE(graphs.size(), 2);

        startup.store().SetChannelData(5, 6.5, QStringLiteral("  6.50"), 0, 1);
        QTRY_VERIFY(!startup.graphs().getGraph(PERIOD_5MIN, 5).isEmpty());
        QCOMPARE(startup.graphs().getGraph(PERIOD_5MIN, 5).first().y(), 6.5);
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
