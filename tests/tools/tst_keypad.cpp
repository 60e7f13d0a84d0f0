// The desktop keypad plays the microcontroller for the whole program: it answers the
// heartbeat, and keys typed into it walk the menu on the screen.

#include "app/Backend.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "tests/support/KeypadRig.h"
#include "tests/support/TimeScale.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(ZelvoPlugin)

class TestKeypad : public QObject
{
    Q_OBJECT

private slots:
    void keysTypedWalkTheMenu()
    {
        KeypadRig keypad(QStringLiteral(ZELVO_KEYPAD_PROGRAM));
        // What the keypad tool, a program of its own, passes on is given the time scale
        // longer traced.
        const int toolMs = scaledMs(5000);
        QVERIFY(keypad.start());
        QTRY_VERIFY_WITH_TIMEOUT(keypad.output().contains("menu key"), toolMs);

        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
        QVERIFY(window);
        QTRY_VERIFY(startup.stateMachine().isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(keypad.heartbeatAnswered(), toolMs);

        const auto state
            = [&startup] { return startup.backend().property("state").value<Backend::State>(); };
        const auto title = [window] {
            return window->findChild<QQuickItem *>(QStringLiteral("menuTitle"))
                ->property("text")
                .toString();
        };
        const auto menuIndex
            = [&startup] { return startup.backend().property("menuIndex").toInt(); };

        keypad.type("m");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::MENU, toolMs);
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Main Menu"), toolMs);
        QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("menuPage"))->isVisible());

        // The arrow keys of the terminal, then the Enter key.
        keypad.type("\x1b[B\x1b[Bd\r");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("This Display"), toolMs);
        keypad.type("u");
        QTRY_COMPARE_WITH_TIMEOUT(menuIndex(), 7, toolMs);
        keypad.type("p");
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Main Menu"), toolMs);
        QTRY_COMPARE_WITH_TIMEOUT(menuIndex(), 3, toolMs);
        keypad.type("p");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::DATA, toolMs);

        // Up and down together lock the keypad: the menu key is swallowed until the
        // chord again unlocks it.
        keypad.type("k");
        QTRY_VERIFY_WITH_TIMEOUT(startup.backend().property("keylock").toBool(), toolMs);
        keypad.type("m");
        QTest::qWait(scaledMs(500));
        QCOMPARE(state(), Backend::DATA);
        keypad.type("k");
        QTRY_VERIFY_WITH_TIMEOUT(!startup.backend().property("keylock").toBool(), toolMs);
        keypad.type("m");
        QTRY_COMPARE_WITH_TIMEOUT(state(), Backend::MENU, toolMs);

        // Quitting takes the link away again.
        QVERIFY(keypad.quit());
        QVERIFY(!QFileInfo(keypad.device).isSymLink());
    }
};

QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
