#include "network/KVProtocol.h"
#include "tests/network/DatagramBuilder.h"
#include "tests/support/HttpExchange.h"
#include "tests/support/StandIns.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

// The program itself, ended by a signal as a service stop or a power-down ends it, while
// the display network floods it with titles: the titles the program held back are on
// disk, and the log tells the shut-down.
class TestShutdown : public QObject
{
    Q_OBJECT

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
        start(program, home.path(), httpPort);
        // Up once it answers over HTTP.
        QTRY_VERIFY_WITH_TIMEOUT(!httpBody(httpPort, QStringLiteral("version=1"), {}).isEmpty(),
                                 30000);

        // A burst of titles: the first is saved at once, the rest are held back.
        constexpr int kTitles = 20;
        for (int i = 0; i < kTitles; ++i)
            send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x02,
                                             QByteArray(1, char(100 + i)) + '\0' + "Flood "
                                                 + QByteArray::number(i)));
        // The datagrams of one port are read in order: once this value is shown, every
        // title before it has arrived.
        send(DatagramBytes::fastnetFrame(0xFF, 0x05, 0x01, QByteArray::fromHex("4151007b")));
        QTRY_VERIFY_WITH_TIMEOUT(
            !httpBody(httpPort, QStringLiteral("fieldid=65"), {}).contains("OFF"), 15000);

        QVERIFY(::kill(pid_t(program.processId()), signalNumber) == 0);
        QVERIFY(program.waitForFinished(30000));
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

private:
    static quint16 freePort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }

    static void start(QProcess &program, const QString &home, quint16 httpPort)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZELVO_HOME", home);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Stand-ins below the home for every input of the board (tools/device_inputs.txt).
        const QString failure = StandIns::make(home, environment);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        environment.insert("ZELVO_HTTP_PORT", QString::number(httpPort));
        environment.remove("ZELVO_SAVE_HOLD_MS");
        // Under the sanitizers: this ends the program in order, which no other test does,
        // and Qt Quick's image cache still holds the logo's picture and texture then,
        // which the leak checker reports at exit; the test judges the program's own exit.
        if (environment.contains("ASAN_OPTIONS"))
            environment.insert("ASAN_OPTIONS",
                               environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        program.setProcessEnvironment(environment);
        (void)StandIns::start(program, home, QStringLiteral(ZELVO_APP_PATH));
    }

    void send(const QByteArray &frame)
    {
        DatagramBytes::Fields fields;
        fields.records = 1;
        m_socket.writeDatagram(DatagramBytes::make(fields, frame), QHostAddress::LocalHost,
                               KVProtocol::cPortFastnet);
    }

    QUdpSocket m_socket;
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
