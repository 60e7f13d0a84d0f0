/*
 * Checks two start-up steps: reading the device's serial number from a file, and setting the
 * system clock from the network time that the data store reports. Each test builds its own
 * sandbox, either TempHome for the serial file or StoreSandbox with its FakeClock. init and
 * cleanup reset the log writer, so the log-file path that a test compares starts fresh instead of
 * carrying over from the test before.
 */
#include "app/Startup.h"
#include "data/DataStore.h"
#include "data/Logger.h"
#include "tests/support/Fakes.h"
#include "tests/support/StoreSandbox.h"
#include "tests/support/TempHome.h"

#include <QTest>

// The pieces of start-up that read the device and set the machine.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetLogWriter(); }
    void cleanup() { ResetLogWriter(); }

    void serialNumberIsAtMostElevenBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("serial");
        // Fifteen bytes counting the newline; only the first eleven are kept, so XYZ and the
        // newline are dropped.
        QTest::newRow("longer") << QByteArray("PNZ4471K209XYZ\n") << "PNZ4471K209";
        QTest::newRow("exactly eleven") << QByteArray("PNZ4471K209") << "PNZ4471K209";
        // Shorter content comes back unchanged, newline and all: nothing is trimmed.
        QTest::newRow("shorter") << QByteArray("A12\n") << "A12\n";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void serialNumberIsAtMostElevenBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, serial);
        TempHome home;
        QVERIFY(home.write(QStringLiteral("serial"), file));
        QCOMPARE(Startup::readSerialNumber(), serial);
    }

    void missingSerialNumberIsEmpty()
    {
        TempHome home;
        // ignoreMessage also makes the test fail unless readSerialNumber gives this warning, on
        // top of returning the empty result.
        QTest::ignoreMessage(QtWarningMsg, "Couldn't open serial number file.");
        QCOMPARE(Startup::readSerialNumber(), QString());
    }

    // The network time sets the clock once per run; the logs then move to the dated file.
    void clockIsSetFromTheFirstNetworkTimeOnly()
    {
        StoreSandbox sandbox;
        FakeClock &clock = sandbox.clock;
        DataStore store;
        Startup::connectClockHandler(&store);
        const QString tempLog = GetLogFilePath();

        // The 999 milliseconds are dropped: the clock is set once, to 1718000000000, and the log
        // moves off its temporary path.
        store.UpdateTimestampEpoch(1718000000999);
        QCOMPARE(clock.setCalls, QList<qint64> { 1718000000000 });
        QVERIFY(GetLogFilePath() != tempLog);

        store.UpdateTimestampEpoch(1718000999000);
        QCOMPARE(clock.setCalls.size(), 1);
    }

    void failedClockSettingKeepsTheTemporaryLog()
    {
        StoreSandbox sandbox;
        FakeClock &clock = sandbox.clock;
        clock.failSetting = true;
        DataStore store;
        Startup::connectClockHandler(&store);
        const QString tempLog = GetLogFilePath();

        // The failed setting must warn, and the log must stay on its temporary path.
        QTest::ignoreMessage(QtWarningMsg, "settimeofday");
        store.UpdateTimestampEpoch(1718000000000);
        QCOMPARE(GetLogFilePath(), tempLog);
        // Not retried with the next time either.
        store.UpdateTimestampEpoch(1718000001000);
        QCOMPARE(clock.setCalls.size(), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
