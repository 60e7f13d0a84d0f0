#include "data/LogBudget.h"
#include "data/Logger.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kFolder = QStringLiteral("www/logs/event_logs/");
const QString kTemp = kFolder + QStringLiteral("temp.log");

// 2024-05-01 12:00 local time.
qint64 mayFirst()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toMSecsSinceEpoch();
}

void log(QtMsgType type, const QString &message, const char *file = "src.cpp", int line = 7,
         const char *function = "void f()")
{
    const QMessageLogContext context(file, line, function, "default");
    ZelvoInternalLog(type, context, message);
}

// A sync that logs: the handler calls it while it holds its lock.
class LoggingSync final : public DiskSync
{
public:
    LoggingSync() { DiskSync::install(this); }
    ~LoggingSync() override { DiskSync::install(nullptr); }
    void syncAll() override
    {
        ++calls;
        log(QtWarningMsg, QStringLiteral("raised inside the handler"));
    }
    int calls = 0;
};

// A clock that logs when read: moving the temporary log reads it under the lock.
class LoggingClock final : public Clock
{
public:
    LoggingClock() { Clock::install(this); }
    ~LoggingClock() override { Clock::install(nullptr); }
    qint64 wallMs() const override
    {
        log(QtWarningMsg, QStringLiteral("raised while the clock is read"));
        return mayFirst();
    }
    qint64 monotonicMs() const override { return 0; }
    bool setWallMs(qint64) override { return false; }
};

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_clock = std::make_unique<FakeClock>(mayFirst(), 0);
        m_sync = std::make_unique<CountingSync>();
        ResetLogWriter();
    }
    void cleanup()
    {
        ResetLogWriter();
        m_sync.reset();
        m_clock.reset();
        m_home.reset();
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << int(QtDebugMsg)
                               << "00:00:00 - Debug: hello (src.cpp:7, void f())\n";
        QTest::newRow("info") << int(QtInfoMsg) << "00:00:00 - Info: hello\n";
        QTest::newRow("warning") << int(QtWarningMsg) << "00:00:00 - Warning: hello\n";
        QTest::newRow("critical") << int(QtCriticalMsg)
                                  << "00:00:00 - Critical: hello (src.cpp:7, void f())\n";
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        log(QtMsgType(type), QStringLiteral("hello"));
        QCOMPARE(QString::fromUtf8(m_home->read(kTemp)), line);
        QCOMPARE(m_sync->count.load(), 1);
    }

    void lineWithoutContext()
    {
        ZelvoInternalLog(QtDebugMsg, QMessageLogContext(), QStringLiteral("bare"));
        QCOMPARE(m_home->read(kTemp), QByteArray("00:00:00 - Debug: bare (:0, )\n"));
    }

    void timeSinceTheLogTimerStarted()
    {
        log(QtInfoMsg, QStringLiteral("first"));
        m_clock->advance(3725 * 1000);
        log(QtInfoMsg, QStringLiteral("later"));
        QVERIFY(m_home->read(kTemp).endsWith("01:02:05 - Info: later\n"));
    }

    void repeatsAreDropped_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("A A B") << QStringList { "A", "A", "B" } << QStringList { "A", "B" };
        QTest::newRow("A B A") << QStringList { "A", "B", "A" } << QStringList { "A", "B", "A" };
    }
    void repeatsAreDropped()
    {
        QFETCH(QStringList, messages);
        QFETCH(QStringList, written);
        for (const QString &m : messages)
            log(QtInfoMsg, m);
        QStringList lines;
        for (const QByteArray &l : m_home->read(kTemp).split('\n'))
            if (!l.isEmpty())
                lines << QString::fromUtf8(l).section(QStringLiteral(" - Info: "), 1);
        QCOMPARE(lines, written);
    }

    void temporaryLogMovesIntoTheDatedLog()
    {
        log(QtInfoMsg, QStringLiteral("before the clock"));
        SetTimeValid(true);
        log(QtInfoMsg, QStringLiteral("after the clock"));

        QVERIFY(!QFile::exists(m_home->file(kTemp)));
        const QByteArray dated = m_home->read(kFolder + QStringLiteral("event_log_2024_05_01.log"));
        QCOMPARE(dated,
                 QByteArray("00:00:00 - Info: before the clock\n"
                            "00:00:00 - Info: after the clock\n"));
        QCOMPARE(GetLogFilePath(),
                 m_home->file(kFolder + QStringLiteral("event_log_2024_05_01.log")));
    }

    void newDateStartsNewFileAndTimer()
    {
        SetTimeValid(true);
        log(QtInfoMsg, QStringLiteral("day one"));
        m_clock->advance(24 * 3600 * 1000 + 5000);
        log(QtInfoMsg, QStringLiteral("day two"));
        QCOMPARE(m_home->read(kFolder + QStringLiteral("event_log_2024_05_02.log")),
                 QByteArray("00:00:00 - Info: day two\n"));
    }

    void criticalAlsoGoesToTheCriticalLog()
    {
        log(QtCriticalMsg, QStringLiteral("X"));
        log(QtCriticalMsg, QStringLiteral("X"));
        QCOMPARE(m_home->read(QStringLiteral("critical.log")),
                 QByteArray("===== Unkown day =====\nX\n"));
        SetTimeValid(true);
        log(QtCriticalMsg, QStringLiteral("Y"));
        QCOMPARE(m_home->read(QStringLiteral("critical.log")),
                 QByteArray("===== Unkown day =====\nX\n===== 2024 05 01 =====\nY\n"));
    }

    void oversizeLogsAreCut_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::newRow("event log") << kTemp << int(QtInfoMsg);
        QTest::newRow("critical log") << QStringLiteral("critical.log") << int(QtCriticalMsg);
    }
    void oversizeLogsAreCut()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QVERIFY(m_home->write(file, QByteArray()));
        QFile big(m_home->file(file));
        QVERIFY(big.open(QIODevice::ReadWrite));
        QVERIFY(big.resize(kLogSizeLimit + 1));
        big.close();

        log(QtMsgType(type), QStringLiteral("fresh"));

        const QByteArray content = m_home->read(file);
        const QByteArray note
            = "Log size exceeded the limit of 10000000 bytes and has been truncated.";
        QCOMPARE(content.left(kLogKeepBytes), QByteArray(kLogKeepBytes, '\0'));
        QVERIFY(content.mid(kLogKeepBytes).startsWith(note));
        QVERIFY(content.size() < kLogKeepBytes + 200);
    }

    void limitItselfIsNotCut()
    {
        QVERIFY(m_home->write(kTemp, QByteArray(kLogSizeLimit, 'x')));
        log(QtInfoMsg, QStringLiteral("fits"));
        QCOMPARE(QFileInfo(m_home->file(kTemp)).size(),
                 kLogSizeLimit + qint64(strlen("00:00:00 - Info: fits\n")));
    }

    void folderThatCannotBeCreatedFallsBackToInternalLog()
    {
        // A file where the folder should be.
        QVERIFY(m_home->write(QStringLiteral("www/logs"), "not a folder"));
        log(QtInfoMsg, QStringLiteral("one"));
        log(QtInfoMsg, QStringLiteral("two"));
        QCOMPARE(m_home->read(QStringLiteral("internal.log")),
                 QByteArray("Error creating log folder.00:00:00 - Info: one\n"
                            "Error creating log folder.00:00:00 - Info: two\n"));
    }

    void fatalWritesThenAborts()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            log(QtFatalMsg, QStringLiteral("the end"));
            _exit(0); // not reached: the handler aborts
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        QCOMPARE(m_home->read(kTemp),
                 QByteArray("00:00:00 - Fatal: the end (src.cpp:7, void f())\n"));
    }

    void twoThreadsLogging()
    {
        constexpr int perThread = 200;
        auto writer = [](const QString &name) {
            for (int i = 0; i < perThread; ++i)
                log(QtInfoMsg, QStringLiteral("%1 %2").arg(name).arg(i));
        };
        std::thread a(writer, QStringLiteral("a"));
        std::thread b(writer, QStringLiteral("b"));
        a.join();
        b.join();
        const QList<QByteArray> lines = m_home->read(kTemp).split('\n');
        QCOMPARE(lines.size(), 2 * perThread + 1); // whole lines only, then the final empty part
        for (int i = 0; i < lines.size() - 1; ++i)
            QVERIFY2(lines.at(i).startsWith("00:00:00 - Info: "), lines.at(i).constData());
    }

    void messageRaisedInsideTheHandlerIsDropped()
    {
        LoggingSync syncThatLogs;
        log(QtInfoMsg, QStringLiteral("outer"));
        QCOMPARE(syncThatLogs.calls, 1);
        QCOMPARE(m_home->read(kTemp), QByteArray("00:00:00 - Info: outer\n"));
    }

    // While the program runs every line passes under one budget: a burst lets a flood's
    // first lines through, then a steady allowance; start-up and shut-down are never cut.
    // Only a written line syncs the disk.
    void budgetOfTheRunningProgram_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("written");
        const int running = int(LogPhase::Running);
        QTest::newRow("start-up: all kept") << int(LogPhase::StartUp) << 0 << 100 << 100;
        QTest::newRow("shut-down: all kept") << int(LogPhase::ShutDown) << 0 << 100 << 100;
        QTest::newRow("flood at once: the burst") << running << 0 << 100 << kLogBurstLines;
        QTest::newRow("a minute at 10/s: burst and steady rate") << running << 100 << 600 << 49;
        QTest::newRow("a line every 2 s: none left out") << running << 2000 << 100 << 100;
    }
    void budgetOfTheRunningProgram()
    {
        QFETCH(int, phase);
        QFETCH(int, intervalMs);
        QFETCH(int, offered);
        QFETCH(int, written);
        SetLogPhase(LogPhase(phase));
        for (int i = 0; i < offered; ++i) {
            log(QtWarningMsg, QStringLiteral("line %1").arg(i));
            m_clock->advance(intervalMs);
        }
        QCOMPARE(m_home->read(kTemp).count("Warning: line "), written);
        QCOMPARE(m_sync->count.load(), written);
    }

    void budgetCoversCriticalsAndIgnoresRepeats()
    {
        SetLogPhase(LogPhase::Running);
        for (int i = 0; i < 2 * kLogBurstLines; ++i) {
            log(QtCriticalMsg, QStringLiteral("critical %1").arg(i));
            log(QtCriticalMsg, QStringLiteral("critical %1").arg(i)); // a repeat costs nothing
        }
        QCOMPARE(m_home->read(QStringLiteral("critical.log")).count("critical "), kLogBurstLines);
        QCOMPARE(m_sync->count.load(), kLogBurstLines);
    }

    // The lines left out are told in one line, a minute after the first of them or when
    // the program shuts down, before the next line written.
    void summaryOfTheLinesLeftOut_data()
    {
        QTest::addColumn<bool>("shutDown");
        QTest::newRow("a minute later") << false;
        QTest::newRow("at shut-down") << true;
    }
    void summaryOfTheLinesLeftOut()
    {
        QFETCH(bool, shutDown);
        SetLogPhase(LogPhase::Running);
        for (int i = 0; i < kLogBurstLines + 7; ++i)
            log(QtWarningMsg, QStringLiteral("flood %1").arg(i));
        m_clock->advance(kLogReportPeriodMs - 1000);
        log(QtInfoMsg, QStringLiteral("not yet"));
        QVERIFY(!m_home->read(kTemp).contains("left out"));

        m_clock->advance(1000);
        if (shutDown)
            SetLogPhase(LogPhase::ShutDown);
        log(QtInfoMsg, QStringLiteral("after"));
        const QByteArray text = m_home->read(kTemp);
        QCOMPARE(text.count("left out"), 1);
        QVERIFY2(text.endsWith("Warning: 7 lines left out of the log in the last 60 s.\n"
                               "00:01:00 - Info: after\n"),
                 text.right(200).constData());
    }

    // A refused peer is told once a minute per address; a flood of new addresses cannot
    // grow what is remembered, and the writer's budget bounds what they add.
    void oncePerKeyAndPeriod()
    {
        LogOncePerKey limit(60000, 2);
        QVERIFY(limit.take(QStringLiteral("a")));
        QVERIFY(!limit.take(QStringLiteral("a")));
        QVERIFY(limit.take(QStringLiteral("b")));
        QVERIFY(limit.take(QStringLiteral("c"))); // full: not remembered
        QVERIFY(limit.take(QStringLiteral("c")));
        m_clock->advance(60000);
        QVERIFY(limit.take(QStringLiteral("a")));
        QVERIFY(!limit.take(QStringLiteral("a")));
        QVERIFY(limit.take(QStringLiteral("c"))); // b's minute is over: c takes its place
        QVERIFY(!limit.take(QStringLiteral("c")));
    }

    void messageRaisedWhileTheTemporaryLogMovesIsDropped()
    {
        log(QtInfoMsg, QStringLiteral("before the clock was set"));
        {
            const LoggingClock clockThatLogs;
            SetTimeValid(true);
        }
        QVERIFY(!QFile::exists(m_home->file(kTemp)));
        QCOMPARE(m_home->read(kFolder + QStringLiteral("event_log_2024_05_01.log")),
                 QByteArray("00:00:00 - Info: before the clock was set\n"));
    }

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<CountingSync> m_sync;
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
