#include "data/Seams.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

class TestSeams : public QObject
{
    Q_OBJECT

private slots:
    void homeResolvesOptPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("below"); // relative to the home, or "-" for unchanged
        QTest::newRow("home itself") << "/opt/Zelvo" << "";
        QTest::newRow("file in home") << "/opt/Zelvo/critical.log" << "/critical.log";
        QTest::newRow("nested") << "/opt/Zelvo/www/logs/x" << "/www/logs/x";
        QTest::newRow("similar prefix") << "/opt/ZelvoOld/x" << "-";
        QTest::newRow("relative") << "config.json" << "-";
        QTest::newRow("other absolute") << "/dev/ttyLP0" << "-";
    }
    void homeResolvesOptPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, below);
        TempHome home;
        QCOMPARE(Home::root(), home.path());
        QCOMPARE(Home::resolve(path), below == QLatin1String("-") ? path : home.path() + below);
    }

    void devicePathOverride()
    {
        qunsetenv("ZELVO_TEST_DEVICE");
        QCOMPARE(SystemPaths::get("ZELVO_TEST_DEVICE", QStringLiteral("/dev/x")), QStringLiteral("/dev/x"));
        qputenv("ZELVO_TEST_DEVICE", "/tmp/pty");
        QCOMPARE(SystemPaths::get("ZELVO_TEST_DEVICE", QStringLiteral("/dev/x")), QStringLiteral("/tmp/pty"));
        qunsetenv("ZELVO_TEST_DEVICE");
    }

    // The program's own lifecycle, which a process has once: the first end asked decides
    // the exit code and the reason logged, whether the ends come before the event loop
    // runs (a window that failed to load, then a signal during start-up) or in one pass
    // of it.
    void firstEndDecidesCodeAndReason()
    {
        const LogCapture log;
        // An end that never comes fails here at once rather than at the test's time-out.
        QTimer neverEnded;
        neverEnded.setSingleShot(true);
        QObject::connect(&neverEnded, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        neverEnded.start(30000);
        AppLifecycle::exitBecause(-1, QStringLiteral("main window could not be created"));
        AppLifecycle::quitBecause(QStringLiteral("Stopped by signal 15."));
        QCOMPARE(QCoreApplication::exec(), -1);

        QTimer::singleShot(0, [] { AppLifecycle::quitBecause(QStringLiteral("later")); });
        QCOMPARE(QCoreApplication::exec(), -1);
        QCOMPARE(log.texts(QtInfoMsg), QStringList { "main window could not be created" });
    }
};

QTEST_GUILESS_MAIN(TestSeams)
#include "tst_seams.moc"
