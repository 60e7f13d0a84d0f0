#include "network/KVProtocol.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/HttpExchange.h"
#include "tests/support/ProgramWatch.h"
#include "tests/support/StandIns.h"
#include "tests/support/TimeScale.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <memory>

// The program itself, ended by a signal as a service stop or a power-down ends it, while
// the display network floods it with titles: the titles the program held back are on
// disk, and the log tells the shut-down.
class TestShutdown : public QObject
{
    Q_OBJECT

    // However long a loaded machine takes to answer a request; the time scale longer traced.
    static int replyMs() { return scaledMs(60000); }

private slots:
    void signalWritesHeldBackTitles_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("reason");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "Shutting down on SIGTERM.";
        QTest::newRow("SIGINT") << int(SIGINT) << "Shutting down on SIGINT.";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "Shutting down on SIGHUP.";
    }
    void signalWritesHeldBackTitles()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, reason);
        QTemporaryDir home;
        QProcess program;
        const quint16 httpPort = freePort();
        QVERIFY(start(program, home.path(), httpPort));
        if (!answers(httpPort))
            return;

        // A burst of titles: the first is saved at once, the rest are held back.
        constexpr int kTitles = 20;
        for (int i = 0; i < kTitles; ++i)
            send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x02,
                                             QByteArray(1, char(100 + i)) + '\0' + "Flood "
                                                 + QByteArray::number(i)));
        // The datagrams of one port are read in order: once this value is shown, every
        // title before it has arrived.
        send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x01, QByteArray::fromHex("4151007b")));
        if (!showsValue(httpPort))
            return;

        if (!m_program->signal(signalNumber))
            return;
        QVERIFY(program.waitForFinished(scaledMs(120000)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        QFile titlesFile(home.filePath(QStringLiteral("headings.json")));
        QVERIFY(titlesFile.open(QIODevice::ReadOnly));
        const QJsonObject channels
            = QJsonDocument::fromJson(titlesFile.readAll()).object().value("channels").toObject();
        for (int i = 0; i < kTitles; ++i)
            QCOMPARE(channels.value(QString::number(100 + i)).toString(),
                     QStringLiteral("Flood %1").arg(i));

        QFile log(home.filePath(QStringLiteral("www/logs/event_logs/temp.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        const qsizetype reasonAt = text.indexOf(reason);
        QVERIFY2(reasonAt >= 0, qPrintable(text.right(2000)));
        QVERIFY2(
            text.indexOf(QStringLiteral("==              SHUT DOWN               =="), reasonAt)
                > reasonAt,
            qPrintable(text.right(2000)));
    }

    // Started with SIGHUP and SIGINT ignored (under nohup, as a script's background job),
    // the program keeps ignoring them; SIGTERM still ends it in order.
    void signalsIgnoredAtStartStayIgnored()
    {
        QTemporaryDir home;
        QProcess program;
        program.setChildProcessModifier([] {
            ::signal(SIGHUP, SIG_IGN);
            ::signal(SIGINT, SIG_IGN);
        });
        const quint16 httpPort = freePort();
        QVERIFY(start(program, home.path(), httpPort));
        if (!answers(httpPort))
            return;

        if (!m_program->signal(SIGHUP))
            return;
        if (!m_program->signal(SIGINT))
            return;
        // A caught signal is answered in the next pass of the event loop; two requests
        // answered one after the other come after it.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!httpBody(httpPort, QStringLiteral("version=1"), {}, replyMs()).isEmpty());
        QCOMPARE(program.state(), QProcess::Running);

        if (!m_program->signal(SIGTERM))
            return;
        QVERIFY(program.waitForFinished(scaledMs(120000)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString text = logText(home);
        QVERIFY(!text.contains(QStringLiteral("Shutting down on SIGHUP.")));
        QVERIFY(!text.contains(QStringLiteral("Shutting down on SIGINT.")));
        QVERIFY2(text.contains(QStringLiteral("Shutting down on SIGTERM.")),
                 qPrintable(text.right(2000)));
    }

    // A factory reset answered over HTTP is done, though a service stop comes before its
    // delay is out: the built-in titles and settings are on disk, not the held-back ones.
    void answeredResetIsDoneAtSIGTERM()
    {
        QTemporaryDir home;
        QProcess program;
        const quint16 httpPort = freePort();
        QVERIFY(start(program, home.path(), httpPort));
        if (!answers(httpPort))
            return;
        // Held back: a title a little after a first one, and a lighting level.
        send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x02, QByteArray("\x64\0First", 7)));
        send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x02, QByteArray("\x64\0Mine", 6)));
        send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x01, QByteArray::fromHex("4151007b")));
        if (!showsValue(httpPort))
            return;
        QCOMPARE(httpBody(httpPort, QStringLiteral("lighting=4"), {}, replyMs()),
                 QByteArray("Lighting set to level: 4"));

        QCOMPARE(httpBody(httpPort, QStringLiteral("reset=1"), {}, replyMs()),
                 QByteArray("Factory reset successful."));
        QTest::qWait(100);
        if (!m_program->signal(SIGTERM))
            return;
        QVERIFY(program.waitForFinished(scaledMs(120000)));
        QCOMPARE(program.exitCode(), 0);

        QFile titles(home.filePath(QStringLiteral("headings.json")));
        QVERIFY(titles.open(QIODevice::ReadOnly));
        QVERIFY(!titles.readAll().contains("Mine"));
        QFile settings(home.filePath(QStringLiteral("config.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Lighting%20Level=0\n"));
        const QString text = logText(home);
        QVERIFY2(text.contains(QStringLiteral("Factory reset successful.")),
                 qPrintable(text.right(2000)));
    }

    // An answered firmware installation that a service stop overtakes ends the program
    // once, for one reason, and no line after the shut-down banner gives another.
    void answeredFirmwareQuitOvertakenBySIGTERM()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("www/uploads")));
        QFile package(home.filePath(QStringLiteral("www/uploads/package.zip")));
        QVERIFY(package.open(QIODevice::WriteOnly));
        QVERIFY(package.write(QByteArray("PK\x03\x04", 4) + QByteArray(64, 'z')) > 0);
        package.close();
        QProcess program;
        const quint16 httpPort = freePort();
        QVERIFY(start(program, home.path(), httpPort));
        if (!answers(httpPort))
            return;

        QCOMPARE(httpBody(httpPort, QStringLiteral("firmware=package.zip"), {}, replyMs()),
                 QByteArray("Firmware file found. Display will reset to perform installation."));
        QTest::qWait(100);
        // A firmware quit that won the race on a slow machine has ended it already.
        if (program.state() != QProcess::NotRunning && !m_program->signal(SIGTERM))
            return;
        QVERIFY(program.waitForFinished(scaledMs(120000)));
        QCOMPARE(program.exitCode(), 0);

        // Which comes first depends on the machine's speed; either way there is one.
        const QString text = logText(home);
        const qsizetype banner
            = text.indexOf(QStringLiteral("==              SHUT DOWN               =="));
        QVERIFY2(banner >= 0, qPrintable(text.right(2000)));
        qsizetype reasons = 0;
        for (const QString &reason : { QStringLiteral("Shutting down on SIGTERM."),
                                       QStringLiteral("Display reset to perform installation of "
                                                      "new firmware.") }) {
            reasons += text.count(reason);
            QVERIFY2(text.indexOf(reason, banner) < 0, qPrintable(text.mid(banner)));
        }
        QCOMPARE(reasons, 1);
    }

private:
    // Up once it answers over HTTP. A loaded machine starts it slowly, which is no fault;
    // a program that has ended fails the test at once.
    [[nodiscard]] bool answers(quint16 httpPort)
    {
        return m_program->waitFor(
            [httpPort] { return !httpBody(httpPort, QStringLiteral("version=1"), {}).isEmpty(); },
            scaledMs(180000));
    }

    // Once the value sent last is shown over HTTP. An empty answer is none: a program that
    // has ended shows nothing.
    [[nodiscard]] bool showsValue(quint16 httpPort)
    {
        return m_program->waitFor(
            [httpPort] {
                const QByteArray shown = httpBody(httpPort, QStringLiteral("fieldid=65"), {});
                return !shown.isEmpty() && !shown.contains("OFF");
            },
            scaledMs(120000));
    }

    static QString logText(const QTemporaryDir &home)
    {
        QFile log(home.filePath(QStringLiteral("www/logs/event_logs/temp.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // A free port below the kernel's ephemeral range. A port of that range that a probe
    // has just let go is often the next one a bind to port 0 hands out, to another test's
    // program started meanwhile, which leaves this one without its HTTP interface.
    static quint16 freePort()
    {
        QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        const int ephemeralFrom = range.open(QIODevice::ReadOnly)
            ? range.readAll().simplified().split(' ').value(0).toInt()
            : 32768;
        for (int attempt = 0; attempt < 100 && ephemeralFrom > 20000; ++attempt) {
            const auto port = quint16(QRandomGenerator::global()->bounded(10000, ephemeralFrom));
            QTcpServer probe;
            if (probe.listen(QHostAddress::AnyIPv4, port))
                return port;
        }
        QTcpServer probe;
        return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
    }

    // Starts the program in home, watched. False after failing the test when its
    // stand-ins cannot be made or it does not start: nothing of the machine is used then.
    [[nodiscard]] bool start(QProcess &program, const QString &home, quint16 httpPort)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZELVO_HOME", home);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Stand-ins below the home for every input of the board (tools/device_inputs.txt).
        const QString failure = StandIns::make(home, environment);
        if (!failure.isEmpty()) {
            QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
            return false;
        }
        environment.insert("ZELVO_HTTP_PORT", QString::number(httpPort));
        environment.remove("ZELVO_SAVE_HOLD_MS");
        // Under the sanitizers: this ends the program in order, which no other test does,
        // and Qt Quick's image cache still holds the logo's picture and texture then,
        // which the leak checker reports at exit; the test judges the program's own exit.
        if (environment.contains("ASAN_OPTIONS"))
            environment.insert("ASAN_OPTIONS",
                               environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        program.setProcessEnvironment(environment);
        m_program = std::make_unique<ProgramWatch>(
            program, QDir(home).filePath(QStringLiteral("www/logs/event_logs/temp.log")));
        return StandIns::start(program, home, QStringLiteral(ZELVO_APP_PATH));
    }

    void send(const QByteArray &frame)
    {
        DatagramBytes::Fields fields;
        fields.records = 1;
        m_socket.writeDatagram(DatagramBytes::make(fields, frame), QHostAddress::LocalHost,
                               KVProtocol::cPortFastnet);
    }

    QUdpSocket m_socket;
    // The program the current test started.
    std::unique_ptr<ProgramWatch> m_program;
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
