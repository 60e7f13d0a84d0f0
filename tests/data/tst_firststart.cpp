// The program as the README starts it: its first start creates the configuration and
// titles files in its home, and the next start keeps them as they are.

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
        QTemporaryDir tools;
        QVERIFY(home.isValid() && tools.isValid());
        // The boot-loader tool is started at every start; a stand-in records its calls so
        // that the machine's own boot environment is never touched.
        const QString calls = tools.filePath(QStringLiteral("fw_setenv.calls"));
        QFile fake(tools.filePath(QStringLiteral("fw_setenv")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(calls).toUtf8());
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZELVO_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("PATH"),
                           tools.path() + QLatin1Char(':')
                               + environment.value(QStringLiteral("PATH")));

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
        // Each start brought the boot loader's splash orientation into line.
        const QList<QByteArray> bootToolCalls = read(calls).trimmed().split('\n');
        QVERIFY(bootToolCalls.size() >= 2);
        for (const QByteArray &call : bootToolCalls)
            QCOMPARE(call, QByteArray("splash_orientation 0"));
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
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZELVO_APP_PATH), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const QString log = home.filePath(QStringLiteral("www/logs/event_logs/temp.log"));
        const auto ready = [&] {
            return read(log).contains(line)
                && std::all_of(files.begin(), files.end(),
                               [](const QString &file) { return QFile::exists(file); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ready() || program.state() == QProcess::NotRunning, 60000);
        QVERIFY2(program.state() == QProcess::Running, read(log).constData());
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"
