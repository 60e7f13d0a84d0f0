#include "tests/support/FakeMicrocontroller.h"
#include "tests/support/ProgramWatch.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StandIns.h"
#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// The program itself, started as on a board: with the board's devices missing (their
// stand-ins below its home, tools/device_inputs.txt), and with a microcontroller on its
// serial line.
class TestDeviceStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutItsDevices()
    {
        QProcess program;
        ProgramWatch watch(program, logPath());
        QVERIFY(start(program));

        if (!watch.waitFor([this] { return log().contains("Error opening port:"); },
                           scaledMs(15000)))
            return;
        const QByteArray text = log();
        const auto device = [this](const char *name) {
            return StandIns::path(m_home.path(), QString::fromLatin1(name)).toUtf8();
        };
        QVERIFY2(text.contains("Warning: Failed to open GPIO chip: \""
                               + device("ZELVO_KEY_GPIO_CHIP") + '"'),
                 text.constData());
        QVERIFY2(text.contains("Info: Failed to open/write GPIO: unable to open GPIO chip "
                               + device("ZELVO_ALARM_GPIO_CHIP")),
                 text.constData());
        QVERIFY2(text.contains("Warning: Error opening port: \"No such file or directory\" \""
                               + device("ZELVO_SERIAL_DEVICE") + '"'),
                 text.constData());
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }

    void talksToItsMicrocontroller()
    {
        FakeMicrocontroller peer;
        // The serial line's stand-in is a link to the peer's terminal, as the desktop
        // keypad makes it.
        const QString serial = StandIns::path(m_home.path(), QStringLiteral("ZELVO_SERIAL_DEVICE"));
        QFile::remove(serial);
        QVERIFY(QDir().mkpath(QFileInfo(serial).path()));
        QVERIFY(QFile::link(peer.devicePath(), serial));
        // The link goes with the peer: the terminal it names may be another test's by the
        // time a later case starts the program in this home.
        const auto unlink = qScopeGuard([&serial] { QFile::remove(serial); });
        QProcess program;
        ProgramWatch watch(program, logPath());
        QVERIFY(start(program));

        // Its start-up commands first, then the stored settings that start-up pushes
        // through once more (key sensitivity, backlight, keypad level and colour).
        const QByteArray startUp("\nS3\n\nV\nO\nR\nS4\nL0600\nK5\nKW\n");
        if (!watch.waitFor([&] { return peer.received().size() >= startUp.size(); },
                           scaledMs(15000)))
            return;
        QCOMPARE(peer.received(), startUp);
        peer.send("HB\r\n");
        if (!watch.waitFor([&] { return peer.received().endsWith("WD\n"); }, scaledMs(5000)))
            return;
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }

    // A main window that cannot be made (its controls style is not installed) ends the
    // program once its event loop runs, with exit code -1 and the reason as its only one.
    void endsWhenItsWindowCannotBeMade()
    {
        const ScopedEnv style("QT_QUICK_CONTROLS_STYLE", "NoSuchStyle");
        QProcess program;
        QVERIFY(start(program));

        const bool ended = program.waitForFinished(scaledMs(120000));
        const QByteArray text = log();
        if (!ended)
            stop(program);
        QVERIFY2(ended, text.right(2000).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 255);
        const qsizetype reason
            = text.indexOf("Info: Startup:: The main window could not be created.\n");
        QVERIFY2(reason >= 0, text.right(2000).constData());
        QVERIFY2(text.indexOf("==              SHUT DOWN               ==", reason) > reason,
                 text.right(2000).constData());
        QVERIFY2(text.indexOf("Shutting down on", reason) < 0, text.right(2000).constData());
    }

private:
    // False after failing the test when the stand-ins cannot be made or the program does
    // not start.
    [[nodiscard]] bool start(QProcess &program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZELVO_HOME", m_home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const QString failure = StandIns::make(m_home.path(), environment);
        if (!failure.isEmpty()) {
            QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
            return false;
        }
        program.setProcessEnvironment(environment);
        return StandIns::start(program, m_home.path(), QStringLiteral(ZELVO_APP_PATH));
    }

    static void stop(QProcess &program)
    {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished();
        }
    }

    QString logPath() const { return m_home.filePath("www/logs/event_logs/temp.log"); }

    QByteArray log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestDeviceStartup)
#include "tst_devicestartup.moc"
