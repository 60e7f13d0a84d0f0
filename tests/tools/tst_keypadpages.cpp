// A page added and a cell made a bar at the desktop keypad, as a person at the display
// would do it: the keys go over the microcontroller's serial line into the whole
// program, and after a restart the change is in "config.json" and on the screen.

#include "app/Backend.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "tests/support/KeypadRig.h"
#include "tests/support/TimeScale.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

namespace {

QQuickWindow *windowOf(Startup &startup)
{
    return qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
}

// The visible cells of the shown page that draw a bar.
int shownBars(QQuickWindow *window)
{
    int bars = 0;
    auto *grid = window->findChild<QQuickItem *>(QStringLiteral("gridMain"));
    if (!grid)
        return -1;
    for (QQuickItem *item : grid->childItems()) {
        if (item->isVisible() && item->findChild<QQuickItem *>(QStringLiteral("barBorder")))
            ++bars;
    }
    return bars;
}

} // namespace

class TestKeypadPages : public QObject
{
    Q_OBJECT

private slots:
    void pageAddedAndBarSetSurviveARestart()
    {
        KeypadRig keypad(QStringLiteral(ZELVO_KEYPAD_PROGRAM));
        // What the keypad tool, a program of its own, passes on is given the time scale
        // longer traced.
        const int toolMs = scaledMs(5000);
        QVERIFY(keypad.start());

        auto startup = std::make_unique<Startup>(*qGuiApp);
        QVERIFY(windowOf(*startup));
        QTRY_VERIFY(startup->stateMachine().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(keypad.heartbeatAnswered(), toolMs);

        const int pagesBefore = startup->store().GetNumberPages();
        const auto state
            = [&startup] { return startup->backend().property("state").value<Backend::State>(); };
        const auto title = [&startup] {
            return windowOf(*startup)
                ->findChild<QQuickItem *>(QStringLiteral("menuTitle"))
                ->property("text")
                .toString();
        };

        // Main Menu, "Page", "Add Page": the new page is shown in the preview.
        keypad.type("mddm");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Page"), toolMs);
        keypad.type("m");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::MENU_CELL_PREVIEW, toolMs);
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Add Page"), toolMs);
        auto *preview = windowOf(*startup)->findChild<QQuickItem *>(QStringLiteral("previewPage"));
        QVERIFY(preview && preview->isVisible());
        // The new page's single cell, outlined over the whole grid.
        const auto outlined = [preview] {
            int shown = 0;
            auto *grid = preview->findChild<QQuickItem *>(QStringLiteral("previewGrid"));
            for (QQuickItem *item : grid->childItems()) {
                if (item->objectName() == QLatin1String("previewCell") && item->isVisible())
                    ++shown;
            }
            return shown;
        };
        QTRY_COMPARE(outlined(), 1);
        // "Confirm": the menu closes on the new page.
        keypad.type("dddm");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::DATA, toolMs);
        QCOMPARE(startup->store().GetNumberPages(), pagesBefore + 1);
        QCOMPARE(startup->store().GetActivePage(false), pagesBefore);

        // Its cell: "Edit Cell", "Type", the last offer "Bar".
        keypad.type("u");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::SELECT, toolMs);
        keypad.type("m");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Edit Cell"), toolMs);
        keypad.type("dm");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Type"), toolMs);
        keypad.type("mum");
        QTRY_COMPARE_WITH_TIMEOUT(startup->store().GetCellType(pagesBefore, 0), Backend::BAR,
                                  toolMs);
        keypad.type("pp");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::DATA, toolMs);
        QTRY_COMPARE(shownBars(windowOf(*startup)), 1);

        // Restart: the page and its bar come back from the file.
        startup.reset();
        const QJsonArray saved
            = keypad.sandbox.store.readConfig().value("pagedefinitions").toArray();
        QCOMPARE(saved.size(), pagesBefore + 1);
        const QJsonObject field
            = saved.last().toObject().value("fielddefinitions").toArray().first().toObject();
        QCOMPARE(field.value("type").toString(), QStringLiteral("bar"));

        startup = std::make_unique<Startup>(*qGuiApp);
        QVERIFY(windowOf(*startup));
        QTRY_VERIFY(startup->stateMachine().isRunning());
        QCOMPARE(startup->store().GetNumberPages(), pagesBefore + 1);
        QCOMPARE(startup->store().GetActivePage(false), pagesBefore);
        QTRY_COMPARE(shownBars(windowOf(*startup)), 1);

        startup.reset();
        QVERIFY(keypad.quit());
    }
};

QTEST_MAIN(TestKeypadPages)
#include "tst_keypadpages.moc"
