#include "data/Seams.h"
#include "tests/support/TempHome.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestSeams)
#include "tst_seams.moc"
