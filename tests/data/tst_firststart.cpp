// The program as the README starts it: its first start creates the configuration and
// titles files in its home, and the next start keeps them as they are.

#include "tests/support/ProgramWatch.h"
#include "tests/support/StandIns.h"
#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void filesAreCreatedOnceAndKept()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Stand-ins below the home for every input of the board (tools/device_inputs.txt):
        // the boot-loader tool, started at every start, among them notes its calls in
        // commands.log, so that the machine's own boot environment is never touched.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZELVO_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString failure = StandIns::make(home.path(), environment);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString calls = home.filePath(QStringLiteral("commands.log"));

        const QDir dir(home.path());
        const QString config = dir.filePath(QStringLiteral("config.json"));
        const QString titles = dir.filePath(QStringLiteral("headings.json"));

        runUntil(environment, dir, "Loaded default channel headings.", { config, titles });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::exists(config));
        QVERIFY(QFile::exists(titles));
        const QByteArray firstConfig = read(config);
        const QByteArray firstTitles = read(titles);
        QVERIFY(firstConfig.contains("\"pagedefinitions\""));
        QVERIFY(firstTitles.contains("\"hash\""));
        QVERIFY(QFileInfo(config).isWritable());

        runUntil(environment, dir, "Loaded saved channel headings.", { config, titles });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(read(config), firstConfig);
        QCOMPARE(read(titles), firstTitles);
        // Each start brought the boot loader's splash orientation into line, and ran no
        // other command of the board. A line: the time, the command and its arguments.
        const QList<QByteArray> commandCalls = read(calls).trimmed().split('\n');
        QVERIFY(commandCalls.size() >= 2);
        for (const QByteArray &call : commandCalls)
            QCOMPARE(call.mid(call.indexOf(' ') + 1), QByteArray("fw_setenv splash_orientation 0"));
    }

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the program, waits until its log shows that the store has finished
    // loading and the files exist, and stops it again.
    static void runUntil(const QProcessEnvironment &environment, const QDir &home,
                         const QByteArray &line, const QStringList &files)
    {
        QProcess program;
        const QString log = home.filePath(QStringLiteral("www/logs/event_logs/temp.log"));
        ProgramWatch watch(program, log);
        program.setProcessEnvironment(environment);
        if (!StandIns::start(program, home.path(), QStringLiteral(ZELVO_APP_PATH)))
            return;
        const auto ready = [&] {
            return read(log).contains(line)
                && std::all_of(files.begin(), files.end(),
                               [](const QString &file) { return QFile::exists(file); });
        };
        if (!watch.waitFor(ready, scaledMs(60000)))
            return;
        QVERIFY2(watch.isRunning(), qPrintable(watch.describe()));
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"
