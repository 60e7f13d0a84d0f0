/*
 * Exercises Statistics, the sensor and run-time reader, against fakes: a FakeBoard supplies I2C
 * replies and sensor files under a TempHome, a FakeClock drives time, and LogCapture records every
 * Qt message so tests can count log lines next to signals. Readings convert raw values to units,
 * raise a warning signal past a limit, and report failures through lastReadFailed. Warning
 * conditions and unsaved run-time minutes are shared by the whole process, so init clears both
 * before building a fresh Statistics. The up-timer is never cleared by init, so its tests come
 * last.
 */
#include "app/Statistics.h"
#include "data/LogBudget.h"
#include "data/Logger.h"
#include "tests/support/FakeBoard.h"
#include "tests/support/Fakes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogWriterInUse.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Stage = I2CTransfer::Stage;

namespace {

// Path of the log writer's file, relative to the temporary home; the flood test searches it for
// the condition's line.
const QString kTempLog = QStringLiteral("www/logs/event_logs/temp.log");

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private:
    // Each of these is rebuilt for every row by init and destroyed by cleanup, so no row sees
    // another's files, I2C script, clock or captured log.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CountingSync> m_sync;
    std::unique_ptr<FakeBoard> m_board;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<Statistics> m_stats;

    // Counts critical messages that equal message exactly, so a line with extra text, or the same
    // text at warning level, does not count.
    [[nodiscard]] int criticals(const char *message) const
    {
        return int(m_log->texts(QtCriticalMsg).count(QString::fromLatin1(message)));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_sync = std::make_unique<CountingSync>();
        m_board = std::make_unique<FakeBoard>(m_home->path());
        m_clock = std::make_unique<FakeClock>();
        m_log = std::make_unique<LogCapture>();
        // Conditions and held run-time minutes are shared by every Statistics instance, so they
        // are cleared before the new one is built; otherwise a condition started in one row would
        // hide the start line in the next.
        Statistics::ForgetConditions();
        Statistics::ForgetUnsavedRunTime();
        // Constructing it starts the ten-second poll timer that pollTimerRunsFromConstruction
        // checks.
        m_stats = std::make_unique<Statistics>(nullptr);
    }
    void cleanup()
    {
        // Reverse order of init, so the Statistics goes first while the board, clock and home it
        // read from still exist.
        m_stats.reset();
        m_log.reset();
        m_clock.reset();
        m_board.reset();
        m_sync.reset();
        m_home.reset();
    }

    void humidity_data()
    {
        // The expected percentages fit -6 + 125 × raw / 65535, clamped to 0..100: raw 39321 gives
        // 75 − 6 = 69, raw 40000 gives 70.29 and raw 65535 gives 119, clamped to 100. The warning
        // limit lies between 69 and 70.29.
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("warns");
        QTest::newRow("raw 0 is 0 %, not -6") << 0 << 0.0 << false;
        QTest::newRow("raw 39321 just under the limit") << 39321 << 69.0 << false;
        QTest::newRow("raw 40000 just over the limit") << 40000 << 70.29 << true;
        QTest::newRow("raw 65535 clamped to 100 and warns") << 65535 << 100.0 << true;
    }
    void humidity()
    {
        QFETCH(int, raw);
        QFETCH(double, percent);
        QFETCH(bool, warns);
        // The first reading is the one converted to humidity; the second only fills the reply.
        m_board->i2c.setReadings(quint16(raw), 0x1234);
        QSignalSpy warning(m_stats.get(), &Statistics::highHumidityWarning);

        // Each reading past the limit both emits the signal and logs one critical line; below it,
        // neither happens.
        QVERIFY(qAbs(m_stats->getHumidity() - percent) < 0.01);
        QCOMPARE(warning.count(), warns ? 1 : 0);
        QCOMPARE(criticals("High humidity warning"), warns ? 1 : 0);
    }

    void internalTemperature_data()
    {
        // The expected values fit -45 + 175 × raw / 65535: raw 52428 gives 140 − 45 = 95, which
        // does not warn, so the warning needs strictly more than 95 °C; raw 52429 is the first to
        // pass.
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("warns");
        QTest::newRow("raw 0") << 0 << -45.0 << false;
        QTest::newRow("raw 52428 is 95 exactly") << 52428 << 95.0 << false;
        QTest::newRow("raw 52429 passes 95") << 52429 << 95.003 << true;
        QTest::newRow("raw 65535") << 65535 << 130.0 << true;
    }
    void internalTemperature()
    {
        QFETCH(int, raw);
        QFETCH(double, celsius);
        QFETCH(bool, warns);
        // A maximal first word shows the internal temperature uses only the second reading.
        m_board->i2c.setReadings(0xFFFF, quint16(raw));
        QSignalSpy warning(m_stats.get(), &Statistics::highTemperatureWarning);

        QVERIFY(qAbs(m_stats->getInternalTemperature() - celsius) < 0.001);
        QCOMPARE(warning.count(), warns ? 1 : 0);
        QCOMPARE(criticals("High internal temperature warning"), warns ? 1 : 0);
    }

    void sensorExchange()
    {
        // readI2C puts the first reading in the upper 16 bits and the second in the lower: 0x1122
        // and 0x3344 give 0x11223344.
        m_board->i2c.setReadings(0x1122, 0x3344);
        QCOMPARE(m_stats->readI2C(), 0x11223344u);
        QVERIFY(!m_stats->lastReadFailed());
        // One transfer per readI2C: command byte 0xFD to address 0x44 on the board's bus, a 10 ms
        // wait, then a 6-byte reply.
        QCOMPARE(m_board->i2c.calls.size(), 1);
        const FakeI2CTransfer::Call call = m_board->i2c.calls.first();
        QCOMPARE(call.bus, m_board->i2cBus());
        QCOMPARE(call.address, quint16(0x44));
        QCOMPARE(call.command, QByteArray("\xFD"));
        QCOMPARE(call.waitMs, 10);
        QCOMPARE(call.replyLength, 6);
    }

    void i2cFailureReadsAsRawZero_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("warning");
        // Each failing stage has its own warning prefix, followed by the quoted error text the
        // fake reports.
        QTest::newRow("open") << int(Stage::Open) << "Failed to open I2C device:";
        QTest::newRow("address") << int(Stage::Address) << "Failed to set I2C address:";
        QTest::newRow("write") << int(Stage::Write) << "Failed to write I2C command:";
        QTest::newRow("read") << int(Stage::Read) << "Failed to read I2C response:";
    }
    void i2cFailureReadsAsRawZero()
    {
        QFETCH(int, stage);
        QFETCH(QString, warning);
        m_board->i2c.failAt = Stage(stage);
        QSignalSpy humid(m_stats.get(), &Statistics::highHumidityWarning);
        QSignalSpy hot(m_stats.get(), &Statistics::highTemperatureWarning);

        // A failed transfer reads as raw 0, which maps to 0 % humidity and -45 °C, neither of
        // which warns; lastReadFailed is set after each reading.
        QCOMPARE(m_stats->getHumidity(), 0.0);
        QVERIFY(m_stats->lastReadFailed());
        QCOMPARE(m_stats->getInternalTemperature(), -45.0);
        QVERIFY(m_stats->lastReadFailed());

        // One failure that lasts: logged once, however many readings fail.
        QCOMPARE(m_log->texts(QtWarningMsg),
                 QStringList({ warning + QStringLiteral(" \"No such device\"") }));
        // Failed readings never raise a warning signal.
        QCOMPARE(humid.count() + hot.count(), 0);
    }

    void shortAnswerIsAFailedRead()
    {
        // Three bytes instead of the six expected: readI2C returns 0, marks the read failed and
        // logs one warning.
        m_board->i2c.reply = QByteArray("\x01\x02\x03", 3);
        QCOMPARE(m_stats->readI2C(), 0u);
        QVERIFY(m_stats->lastReadFailed());
        QCOMPARE(m_log->texts(QtWarningMsg).size(), 1);
    }

    void cpuTemperature_data()
    {
        // Files hold millidegrees, divided by 1000; only values strictly above 104 °C warn, so
        // 104000 stays quiet. Surrounding white space is accepted; text or a missing file reads 0
        // °C and sets lastReadFailed.
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<bool>("failed");
        QTest::newRow("104000 is the limit") << QByteArray("104000") << 104.0 << false << false;
        QTest::newRow("104001 passes it") << QByteArray("104001") << 104.001 << true << false;
        QTest::newRow("white space around") << QByteArray("  45500 ") << 45.5 << false << false;
        QTest::newRow("not a number") << QByteArray("hot") << 0.0 << false << true;
        QTest::newRow("no file") << QByteArray() << 0.0 << false << true;
    }
    void cpuTemperature()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, celsius);
        QFETCH(bool, warns);
        QFETCH(bool, failed);
        if (!file.isNull())
            m_board->setCpuMilliDegrees(file);
        QSignalSpy warning(m_stats.get(), &Statistics::highTemperatureWarning);

        QVERIFY(qAbs(m_stats->getCPUTemperature() - celsius) < 1e-9);
        QCOMPARE(m_stats->lastReadFailed(), failed);
        QCOMPARE(warning.count(), warns ? 1 : 0);
        QCOMPARE(criticals("High cpu temperature warning"), warns ? 1 : 0);
    }

    void pmicTemperatureOnlyLogs_data()
    {
        // The PMIC limit is 100 °C, strictly above; crossing it writes a critical line but emits
        // no highTemperatureWarning.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("warns");
        QTest::newRow("100000 is the limit") << QByteArray("100000") << 100.0 << false;
        QTest::newRow("100001 passes it") << QByteArray("100001") << 100.001 << true;
    }
    void pmicTemperatureOnlyLogs()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, celsius);
        QFETCH(bool, warns);
        m_board->setPmicMilliDegrees(file);
        QSignalSpy hot(m_stats.get(), &Statistics::highTemperatureWarning);

        QVERIFY(qAbs(m_stats->getPMICTemperature() - celsius) < 1e-9);
        QCOMPARE(criticals("High PMIC temperature warning"), warns ? 1 : 0);
        QCOMPARE(hot.count(), 0);
    }

    void voltage_data()
    {
        // The 9 V limit lies between raw 975 and 976, and readings below it warn. A missing file
        // reads 0 V, which warns too.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("volts");
        QTest::addColumn<bool>("warns");
        QTest::newRow("raw 975 is just under 9 V") << QByteArray("975") << 8.99999999925 << true;
        QTest::newRow("raw 976 is over") << QByteArray("976") << 9.00923076848 << false;
        QTest::newRow("no file reads 0 V") << QByteArray() << 0.0 << true;
    }
    void voltage()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, volts);
        QFETCH(bool, warns);
        if (!file.isNull())
            m_board->setVoltageRaw(file);
        QSignalSpy low(m_stats.get(), &Statistics::lowVoltageWarning);

        QVERIFY(qAbs(m_stats->getVoltage() - volts) < 1e-10);
        QCOMPARE(low.count(), warns ? 1 : 0);
        QCOMPARE(criticals("Low voltage warning"), warns ? 1 : 0);
    }

    void hardwareVersion_data()
    {
        // Straps 20 and 0 map to "1.00", 21 to "Unkown"; text or no file also returns "1.00" but
        // sets lastReadFailed, so only that flag tells a failure from a real 1.00.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("failed");
        QTest::newRow("strap 20") << QByteArray("20") << "1.00" << false;
        QTest::newRow("strap 21") << QByteArray("21") << "Unkown" << false;
        QTest::newRow("strap 0") << QByteArray("0") << "1.00" << false;
        QTest::newRow("no number") << QByteArray("x") << "1.00" << true;
        QTest::newRow("no file") << QByteArray() << "1.00" << true;
    }
    void hardwareVersion()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, version);
        QFETCH(bool, failed);
        if (!file.isNull())
            m_board->setHardwareStrapRaw(file);
        QCOMPARE(m_stats->getHardwareVersion(), version);
        QCOMPARE(m_stats->lastReadFailed(), failed);
    }

    void pollRaisesEveryWarningOnce()
    {
        // Maximal I2C words give 100 % humidity and 130 °C inside; CPU at 20 °C and supply raw
        // 1300 stay within limits, while the PMIC file holds 150 °C.
        m_board->i2c.setReadings(65535, 65535);
        m_board->setCpuMilliDegrees("20000");
        m_board->setVoltageRaw("1300");
        m_board->setPmicMilliDegrees("150000");
        QSignalSpy humid(m_stats.get(), &Statistics::highHumidityWarning);
        QSignalSpy hot(m_stats.get(), &Statistics::highTemperatureWarning);
        QSignalSpy low(m_stats.get(), &Statistics::lowVoltageWarning);

        // poll is called through the meta-object system, so it has to stay a slot or invokable.
        QVERIFY(QMetaObject::invokeMethod(m_stats.get(), "poll"));

        QCOMPARE(humid.count(), 1);
        QCOMPARE(hot.count(), 1);
        QCOMPARE(low.count(), 0);
        // Humidity and internal temperature are fetched by two separate transfers.
        QCOMPARE(m_board->i2c.calls.size(), 2);
        // Only these two critical lines, so this poll writes no PMIC line even with 150 °C in its
        // file.
        QCOMPARE(m_log->texts(QtCriticalMsg),
                 QStringList({ "High humidity warning", "High internal temperature warning" }));
    }

    // A lasting condition is logged when it starts, every ten minutes while it lasts and
    // when it ends, while its signal comes at every reading; it is the same condition
    // for every instance, as the menu's rows read through instances of their own.
    void lastingConditionsAreLoggedAtStartAndEnd_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("line");
        QTest::newRow("low supply") << "voltage" << int(QtCriticalMsg) << "Low voltage warning";
        QTest::newRow("high humidity")
            << "humidity" << int(QtCriticalMsg) << "High humidity warning";
        // The I2C failure is logged at warning level, not critical, and its text carries the
        // fake's error.
        QTest::newRow("sensor missing")
            << "i2c" << int(QtWarningMsg) << "Failed to open I2C device: \"No such device\"";
    }
    void lastingConditionsAreLoggedAtStartAndEnd()
    {
        QFETCH(QString, condition);
        QFETCH(int, level);
        QFETCH(QString, line);
        // Switches only the row's condition between bad and good; Stage::Done lets the fake's
        // transfers succeed again.
        const auto set = [&](bool bad) {
            if (condition == "voltage")
                m_board->setVoltageRaw(bad ? "900" : "1300");
            else if (condition == "humidity")
                m_board->i2c.setReadings(bad ? 65535 : 30000, 30000);
            else
                m_board->i2c.failAt = bad ? Stage::Open : Stage::Done;
        };
        // Reads both voltage and humidity each time, so whichever row runs, its condition is
        // checked.
        const auto read = [&](Statistics &statistics) {
            (void)statistics.getVoltage();
            (void)statistics.getHumidity();
        };
        // Counts the condition's start and reminder lines at the row's level.
        const auto lines = [&] { return int(m_log->texts(QtMsgType(level)).count(line)); };
        // Counts every info line; the only one expected is the condition's end.
        const auto ended = [&] { return int(m_log->texts(QtInfoMsg).size()); };
        QSignalSpy low(m_stats.get(), &Statistics::lowVoltageWarning);
        // Every source starts good, so the only condition that turns bad is the row's.
        m_board->setVoltageRaw("1300");
        m_board->i2c.setReadings(30000, 30000);

        set(true);
        // Ten bad readings over five seconds, through m_stats and a fresh Statistics each second,
        // must give a single start line: the condition is held across instances, not per object.
        for (int second = 0; second < 5; ++second) {
            read(*m_stats);
            Statistics other(nullptr);
            read(other);
            m_clock->advance(1000);
        }
        QCOMPARE(lines(), 1);
        // The signal follows each reading of the spied object: five from m_stats, while readings
        // by the other instances are not counted.
        QCOMPARE(low.count(), condition == "voltage" ? 5 : 0);

        // Ten minutes on, the next bad reading logs one reminder; a second reading at the same
        // moment adds none.
        m_clock->advance(10 * 60 * 1000);
        read(*m_stats);
        read(*m_stats);
        QCOMPARE(lines(), 2);

        set(false);
        read(*m_stats);
        read(*m_stats);
        // The first good reading logs the end at info level; a repeated good reading adds nothing.
        QCOMPARE(ended(), 1);
        set(true);
        read(*m_stats);
        // After an end, a new bad reading is a new start and is logged at once, without waiting
        // ten minutes.
        QCOMPARE(lines(), 3);
    }

    // With the log writer itself: a warning that starts while another source floods is
    // written at once, a critical one in both logs; a line the budget leaves out (the
    // backstop spent by many sources) is written at the next poll, not a reminder later.
    void conditionStartingUnderAFloodIsLogged_data()
    {
        QTest::addColumn<bool>("manySources");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<int>("pollsUntilLogged");
        QTest::newRow("low supply during one source's flood") << false << "voltage"
                                                              << "Low voltage warning" << true << 0;
        QTest::newRow("high humidity with the backstop spent")
            << true << "humidity"
            << "High humidity warning" << true << 0;
        QTest::newRow("sensor missing with the backstop spent")
            << true << "i2c"
            << "Failed to open I2C device: \"No such device\"" << false << 1;
    }
    void conditionStartingUnderAFloodIsLogged()
    {
        QFETCH(bool, manySources);
        QFETCH(QString, condition);
        QFETCH(QString, line);
        QFETCH(bool, critical);
        QFETCH(int, pollsUntilLogged);
        m_board->setVoltageRaw("1300");
        m_board->i2c.setReadings(30000, 30000);
        // Messages go through the real log writer for this scope, so the budget and the temp and
        // critical logs on disk take part.
        const LogWriterInUse writer;
        // Twice the backstop burst in warnings: from one file they flood one source; with a new
        // file name each, they come from many sources and spend the shared backstop.
        for (int i = 0; i < 2 * LogBudget::kBackstopBurst; ++i) {
            const QByteArray file = manySources ? "flood" + QByteArray::number(i) + ".cpp"
                                                : QByteArray("web/WebSocket.cpp");
            // A hand-made context carries the file name that tells sources apart.
            const QMessageLogContext context(file.constData(), 75, "void f()", "default");
            ZelvoInternalLog(QtWarningMsg, context, QStringLiteral("flood %1").arg(i));
        }
        if (condition == "voltage")
            m_board->setVoltageRaw("900");
        else if (condition == "humidity")
            m_board->i2c.setReadings(65535, 30000);
        else
            m_board->i2c.failAt = Stage::Open;
        const auto read = [&] {
            (void)m_stats->getVoltage();
            (void)m_stats->getHumidity();
        };
        // Counts the line in the writer's temp log on disk, not in LogCapture.
        const auto logged = [&] { return int(m_home->read(kTempLog).count(line.toUtf8())); };

        // The first bad reading happens before any clock advance.
        read();
        int polls = 0;
        // Polls every ten seconds until the line reaches the file, at most sixty times; critical
        // rows expect it at once, the I2C warning after one poll.
        for (; logged() == 0 && polls < 60; ++polls) {
            m_clock->advance(10000);
            read();
        }
        QCOMPARE(polls, pollsUntilLogged);
        // One more reading must not write the line a second time.
        read();
        QCOMPARE(logged(), 1);
        // Critical lines also go to critical.log; the warning-level I2C line does not.
        QCOMPARE(m_home->read(QStringLiteral("critical.log")).count(line.toUtf8()),
                 critical ? 1 : 0);
    }

    // A failed read's stand-in value is no measurement: a hot sensor that turns unreadable
    // logs no "ended"; its warning ends with a reading below the limit.
    void failedReadNeitherStartsNorEndsAWarning_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("warning");
        QTest::newRow("cpu") << "cpu"
                             << "High cpu temperature warning";
        QTest::newRow("pmic") << "pmic"
                              << "High PMIC temperature warning";
        QTest::newRow("internal temperature") << "internal"
                                              << "High internal temperature warning";
        QTest::newRow("humidity") << "humidity"
                                  << "High humidity warning";
    }
    void failedReadNeitherStartsNorEndsAWarning()
    {
        QFETCH(QString, sensor);
        QFETCH(QString, warning);
        // Hot, then unreadable, then cool: the middle state must neither end the warning nor start
        // a second one.
        enum Reading { Hot, Unreadable, Cool };
        const auto set = [&](Reading reading) {
            // For the file sensors: 110 °C when hot, 40 °C when cool, an empty file when
            // unreadable.
            const QByteArray milliDegrees = reading == Hot ? "110000"
                : reading == Cool                          ? "40000"
                                                           : "";
            // 65535 is past both I2C limits; 30000 gives about 51 % and 35 °C, under both. When
            // unreadable, failAt makes the transfer fail at the read stage anyway.
            const quint16 raw = reading == Hot ? 65535 : 30000;
            if (sensor == "cpu")
                m_board->setCpuMilliDegrees(milliDegrees);
            else if (sensor == "pmic")
                m_board->setPmicMilliDegrees(milliDegrees);
            m_board->i2c.setReadings(raw, raw);
            m_board->i2c.failAt = reading == Unreadable ? Stage::Read : Stage::Done;
        };
        const auto read = [&] {
            if (sensor == "cpu")
                (void)m_stats->getCPUTemperature();
            else if (sensor == "pmic")
                (void)m_stats->getPMICTemperature();
            else if (sensor == "internal")
                (void)m_stats->getInternalTemperature();
            else
                (void)m_stats->getHumidity();
        };
        const QString ended = warning + QStringLiteral(" ended");

        set(Hot);
        read();
        set(Unreadable);
        read();
        read();
        // Two failed readings after the hot one log no end line.
        QCOMPARE(m_log->count(ended), 0);
        set(Cool);
        read();
        // The cool reading ends the warning once.
        QCOMPARE(m_log->count(ended), 1);
        // The start was logged only once over the whole sequence.
        QCOMPARE(criticals(qPrintable(warning)), 1);
    }

    void pollTimerRunsFromConstruction()
    {
        // The poll timer is found as a child of the Statistics object; it repeats every ten
        // seconds.
        QTimer *timer = m_stats->findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10000);
        QVERIFY(!timer->isSingleShot());

        m_board->setVoltageRaw("100");
        QSignalSpy low(m_stats.get(), &Statistics::lowVoltageWarning);
        // A 1 ms interval lets the timer's poll read raw 100, far under 9 V, and emit
        // lowVoltageWarning within QSignalSpy::wait's default timeout.
        timer->setInterval(1);
        QVERIFY(low.wait());
    }

    void runtimeReadsTheFile_data()
    {
        // Empty, non-numeric and negative contents all read as 0 minutes and, unlike a missing
        // file, log no warning.
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<int>("minutes");
        QTest::newRow("count") << QByteArray("1439") << 1439;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("not a number") << QByteArray("abc") << 0;
        QTest::newRow("negative") << QByteArray("-5") << 0;
    }
    void runtimeReadsTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, minutes);
        QVERIFY(m_home->write(QStringLiteral("runtime"), file));
        QCOMPARE(m_stats->getRuntime(), minutes);
        QVERIFY(m_log->texts(QtWarningMsg).isEmpty());
    }

    void missingRuntimeFileWarns()
    {
        QCOMPARE(m_stats->getRuntime(), 0);
        const QStringList warnings = m_log->texts(QtWarningMsg);
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().startsWith(QStringLiteral("Failed to open file: \"")));
        // Error 5 is QFileDevice::OpenError; the message quotes the path, which ends in runtime.
        QVERIFY(warnings.first().contains(QStringLiteral("runtime\" | Error: 5 | String:")));
    }

    void runtimeTick_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QByteArray>("after");
        // One tick adds a minute: 1439 becomes 1440. Missing or non-numeric contents restart at 1,
        // a trailing line end is not written back, and INT_MAX stays as is.
        QTest::newRow("1439 becomes 1440") << QByteArray("1439") << QByteArray("1440");
        QTest::newRow("no file becomes 1") << QByteArray() << QByteArray("1");
        QTest::newRow("text becomes 1") << QByteArray("abc") << QByteArray("1");
        QTest::newRow("line end kept out") << QByteArray("7\n") << QByteArray("8");
        QTest::newRow("largest count stays")
            << QByteArray("2147483647") << QByteArray("2147483647");
    }
    void runtimeTick()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            QVERIFY(m_home->write(QStringLiteral("runtime"), before));
        // UpdateRunningTime is static and works on the runtime file in the home directory, without
        // any instance.
        Statistics::UpdateRunningTime();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), after);
    }

    void failedTickKeepsTheOldCount()
    {
        QVERIFY(m_home->write(QStringLiteral("runtime"), "41"));
        {
            // With a file size limit of 0 in this scope, the tick cannot write its new count;
            // afterwards the file must still read 41, neither empty nor 42.
            FileSizeLimit noWrites(0);
            Statistics::UpdateRunningTime();
        }
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("41"));
    }

    // The minutes counted while the flash refused the file are written by the first tick it
    // takes again, and shown meanwhile.
    void refusedTicksAreSavedWhenTheDiskTakesWritesAgain_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full") << false;
        QTest::newRow("read-only") << true;
    }
    void refusedTicksAreSavedWhenTheDiskTakesWritesAgain()
    {
        QFETCH(bool, readOnly);
        QVERIFY(m_home->write(QStringLiteral("runtime"), "41"));
        SmallDisk disk(m_home->path());
        // Skips the row when the small disk cannot be set up here.
        SKIP_WITHOUT_SMALL_DISK(disk.failure());
        QVERIFY(readOnly ? disk.makeReadOnly() : disk.fill());

        // Three refused ticks: the file keeps 41 while getRuntime shows 44, the saved count plus
        // the minutes held in memory.
        for (int tick = 0; tick < 3; ++tick)
            Statistics::UpdateRunningTime();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("41"));
        QCOMPARE(m_stats->getRuntime(), 44);

        QVERIFY(disk.giveRoom());
        // The first tick with room writes the held minutes plus its own: 41 + 3 + 1 = 45.
        Statistics::UpdateRunningTime();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("45"));
        QCOMPARE(m_stats->getRuntime(), 45);
        Statistics::UpdateRunningTime();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("46"));
        // Neither the refused saves nor the later ones may leave runtime.* files behind.
        QVERIFY(QDir(m_home->path()).entryList({ "runtime.*" }, QDir::Files).isEmpty());

        // A reset drops the minutes still held: the count starts again from 0.
        QVERIFY(readOnly ? disk.makeReadOnly() : disk.fill());
        Statistics::UpdateRunningTime();
        QVERIFY(disk.giveRoom());
        QVERIFY(Statistics::ResetRunningTime());
        QCOMPARE(m_stats->getRuntime(), 0);
        Statistics::UpdateRunningTime();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("1"));
    }

    void resetWritesZero()
    {
        QVERIFY(m_home->write(QStringLiteral("runtime"), "5000"));
        // ResetRunningTime reports success and writes 0 over the old count.
        QVERIFY(Statistics::ResetRunningTime());
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("0"));
        QCOMPARE(m_stats->getRuntime(), 0);
    }

    // Last two: the run-time timer is one for the process.
    void startUpTimerStartsOneCounter()
    {
        // No up-timer exists until StartUpTimer, and nothing clears it afterwards, so this check
        // only holds while no earlier test has started it.
        QVERIFY(!Statistics::upTimer());
        Statistics::StartUpTimer();
        QTimer *timer = Statistics::upTimer();
        // A second start keeps the same timer.
        Statistics::StartUpTimer();
        QCOMPARE(Statistics::upTimer(), timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 60000);
        QVERIFY(!timer->isSingleShot());

        // One tick adds one minute: a second start would have connected the tick twice.
        timer->setInterval(1);
        QSignalSpy ticks(timer, &QTimer::timeout);
        // The spy exists before the first 1 ms tick can fire, and there was no runtime file, so
        // the count written equals the timeouts seen.
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 3; }));
        timer->stop();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray::number(ticks.count()));
    }

    // Minutes held since refused saves are written by the orderly end when the disk takes
    // them again before the next tick.
    void heldMinutesAreWrittenAtTheOrderlyEnd()
    {
        Statistics::StartUpTimer();
        // Stopped at once, so only the two explicit ticks below add minutes.
        Statistics::upTimer()->stop();
        QVERIFY(m_home->write(QStringLiteral("runtime"), "41"));
        SmallDisk disk(m_home->path());
        SKIP_WITHOUT_SMALL_DISK(disk.failure());
        QVERIFY(disk.makeReadOnly());
        Statistics::UpdateRunningTime();
        Statistics::UpdateRunningTime();
        QVERIFY(disk.giveRoom());

        // Quitting the event loop runs the orderly end, which writes the two held minutes now that
        // the disk has room: 41 + 2 = 43.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QCOMPARE(m_home->read(QStringLiteral("runtime")), QByteArray("43"));
    }
};

// Runs with a QCoreApplication and no GUI, enough for QTimer, the event loop and quit.
QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
