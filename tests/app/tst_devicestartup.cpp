#include "tests/support/FakeMicrocontroller.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program itself, started as on a board: with the board's devices missing, and
// with a microcontroller on its serial line.
class TestDeviceStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutItsDevices()
    {
        QProcess program;
        start(program, "/nonexistent/ttyLP0");

        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Error opening port:"), 15000);
        const QByteArray text = log();
        QVERIFY2(text.contains("Warning: Failed to open GPIO chip: \"/nonexistent/gpiochip0\""),
                 text.constData());
        QVERIFY2(text.contains("Info: Failed to open/write GPIO: unable to open GPIO chip "
                               "/nonexistent/gpiochip3"),
                 text.constData());
        QVERIFY2(text.contains("Warning: Error opening port: \"No such file or directory\" "
                               "\"/nonexistent/ttyLP0\""),
                 text.constData());
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }

    void talksToItsMicrocontroller()
    {
        FakeMicrocontroller peer;
        QProcess program;
        start(program, peer.devicePath());

        // Its start-up commands first, then the stored settings that start-up pushes
        // through once more (key sensitivity, backlight, keypad level and colour).
        QTRY_COMPARE_WITH_TIMEOUT(peer.received(),
                                  QByteArray("\nS3\n\nV\nO\nR\nS4\nL0600\nK5\nKW\n"), 15000);
        peer.send("HB\r\n");
        QTRY_VERIFY(peer.received().endsWith("WD\n"));
        QCOMPARE(program.state(), QProcess::Running);
        stop(program);
    }

private:
    void start(QProcess &program, const QString &serialDevice)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZELVO_HOME", m_home.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ZELVO_SERIAL_DEVICE", serialDevice);
        environment.insert("ZELVO_KEY_GPIO_CHIP", "/nonexistent/gpiochip0");
        environment.insert("ZELVO_ALARM_GPIO_CHIP", "/nonexistent/gpiochip3");
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(ZELVO_APP_PATH));
        program.start();
        QVERIFY(program.waitForStarted());
    }

    static void stop(QProcess &program)
    {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished();
        }
    }

    QByteArray log() const
    {
        QFile file(m_home.filePath("www/logs/event_logs/temp.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestDeviceStartup)
#include "tst_devicestartup.moc"
