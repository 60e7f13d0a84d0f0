// The desktop keypad plays the microcontroller for the whole program: it answers the
// heartbeat, and keys typed into it walk the menu on the screen.

#include "app/Backend.h"
#include "app/QMLStateMachine.h"
#include "app/Startup.h"
#include "tests/support/ProgramSandbox.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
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
        ProgramSandbox sandbox;
        const QString device = sandbox.store.home.file(QStringLiteral("dev/ttyLP0"));
        QVERIFY(QDir().mkpath(QFileInfo(device).path()));
        ScopedEnv serial("ZELVO_SERIAL_DEVICE", QFile::encodeName(device));

        QProcess keypad;
        keypad.start(QStringLiteral(ZELVO_KEYPAD_PROGRAM), { QStringLiteral("--device"), device });
        QVERIFY(keypad.waitForStarted());
        QTRY_VERIFY(QFileInfo(device).isSymLink());
        keypad.waitForReadyRead(2000);
        QVERIFY(keypad.readAllStandardOutput().contains("menu key"));

        Startup startup(*qGuiApp);
        auto *window = qobject_cast<QQuickWindow *>(startup.engine().rootObjects().value(0));
        QVERIFY(window);
        QTRY_VERIFY(startup.stateMachine().isRunning());
        QByteArray output;
        QTRY_VERIFY((output += keypad.readAllStandardOutput()).contains("answers the heartbeat"));

        const auto state
            = [&startup] { return startup.backend().property("state").value<Backend::State>(); };
        const auto title = [window] {
            return window->findChild<QQuickItem *>(QStringLiteral("menuTitle"))
                ->property("text")
                .toString();
        };
        const auto menuIndex
            = [&startup] { return startup.backend().property("menuIndex").toInt(); };

        keypad.write("m");
        QTRY_COMPARE(state(), Backend::MENU);
        QTRY_COMPARE(title(), QStringLiteral("Main Menu"));
        QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("menuPage"))->isVisible());

        // The arrow keys of the terminal, then the Enter key.
        keypad.write("\x1b[B\x1b[Bd\r");
        QTRY_COMPARE(title(), QStringLiteral("This Display"));
        keypad.write("u");
        QTRY_COMPARE(menuIndex(), 7);
        keypad.write("p");
        QTRY_COMPARE(title(), QStringLiteral("Main Menu"));
        QTRY_COMPARE(menuIndex(), 3);
        keypad.write("p");
        QTRY_COMPARE(state(), Backend::DATA);

        // Up and down together lock the keypad: the menu key is swallowed until the
        // chord again unlocks it.
        keypad.write("k");
        QTRY_VERIFY(startup.backend().property("keylock").toBool());
        keypad.write("m");
        QTest::qWait(500);
        QCOMPARE(state(), Backend::DATA);
        keypad.write("k");
        QTRY_VERIFY(!startup.backend().property("keylock").toBool());
        keypad.write("m");
        QTRY_COMPARE(state(), Backend::MENU);

        // Quitting takes the link away again.
        keypad.write("q");
        QVERIFY(keypad.waitForFinished(5000));
        QCOMPARE(keypad.exitCode(), 0);
        QVERIFY(!QFileInfo(device).isSymLink());
    }
};

QTEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
