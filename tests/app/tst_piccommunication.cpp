#include "app/DescriptorWait.h"
#include "app/PICCommunication.h"
#include "tests/support/FakeMicrocontroller.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimeScale.h"

#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

// How the test spoils the display's end of the line.
enum class Spoil { Closed, BrokenPipe, HungUp };

const QByteArray kStartup = QByteArray("\nS3\n") + "\n" + "V\nO\nR\n";
// A reset cause outside the table, which the link reads and does nothing for, and a
// command: what a test sends to know that everything before has gone through.
const QByteArray kSettleReply = "RC2\r\n";
const QByteArray kSettleCommand = "RKBD";

PICTiming fastTiming()
{
    PICTiming timing;
    timing.readMs = 50;
    timing.writeMs = 2000;
    timing.retryPauseMs = 1;
    timing.restartWaitMs = 10;
    return timing;
}

// What replies made the link do, in order: signals, commands sent and lines logged.
class Effects
{
public:
    Effects(PICCommunication &link, FakeMicrocontroller &peer, LogCapture &log)
        : m_keys(&link, &PICCommunication::buttonString)
        , m_main(&link, &PICCommunication::PICMain)
        , m_boot(&link, &PICCommunication::PICBoot)
        , m_link(link)
        , m_peer(peer)
        , m_log(log)
    {
    }

    [[nodiscard]] QStringList list() const
    {
        QStringList effects;
        for (const QList<QVariant> &keys : m_keys)
            effects << "keys " + keys.at(0).toString();
        for (const QList<QVariant> &main : m_main)
            effects << "main version " + main.at(0).toString();
        for (const QList<QVariant> &boot : m_boot)
            effects << "boot version " + boot.at(0).toString();
        const QByteArray sent = QByteArray(m_peer.received()).replace(kSettleCommand + '\n', "");
        if (!sent.isEmpty())
            effects << "sent " + QString::fromUtf8(sent);
        if (!m_link.offsetLine.isEmpty())
            effects << "offset " + m_link.offsetLine;
        for (const QString &text : m_log.texts()) {
            if (!text.startsWith("Lighting set to") && !text.startsWith("Button lighting set to"))
                effects << "logged " + text;
        }
        return effects;
    }

private:
    QSignalSpy m_keys;
    QSignalSpy m_main;
    QSignalSpy m_boot;
    PICCommunication &m_link;
    FakeMicrocontroller &m_peer;
    LogCapture &m_log;
};

} // namespace

class TestPICCommunication : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_log = std::make_unique<LogCapture>();
        m_home = std::make_unique<TempHome>();
        m_timers = std::make_unique<FakeTimers>();
        m_peer = std::make_unique<FakeMicrocontroller>();
    }
    void cleanup()
    {
        m_link.reset();
        m_peer.reset();
        m_timers.reset();
        m_home.reset();
        m_log.reset();
    }

    void startAndStopCommands()
    {
        start();
        QTRY_COMPARE(m_peer->received(), kStartup);
        QVERIFY(m_log->texts(QtInfoMsg).contains("No Hex file present - skip PIC update"));
        QCOMPARE(m_link->getLogText(), QStringLiteral("[TX] S3\n[TX] \n[TX] V\n[TX] O\n[TX] R"));

        m_link.reset();
        QTRY_COMPARE(m_peer->received(), kStartup + "\nWDOFF\n");
    }

    // What the microcontroller says while the shut-down text goes out is not answered: at
    // the program's end the event loop, and with it every timer, is already gone.
    void nothingIsAnsweredOnTheWayOut()
    {
        startQuietly();
        m_peer->send("HB\r\nKB2\r\n");
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        m_link.reset();
        QTRY_COMPARE(m_peer->received(), QByteArray("\nWDOFF\n"));
        QCOMPARE(keys.count(), 0);
        QVERIFY(m_log->texts().isEmpty());
    }

    void backlightLevels_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("0 %") << 0 << QByteArray("L0001\n");
        QTest::newRow("15 %") << 15 << QByteArray("L0025\n");
        QTest::newRow("50 %") << 50 << QByteArray("L0155\n");
        QTest::newRow("80 %") << 80 << QByteArray("L0342\n");
        QTest::newRow("100 %") << 100 << QByteArray("L0600\n");
        QTest::newRow("105 % (overdrive)") << 105 << QByteArray("L0700\n");
        QTest::newRow("255 % is capped") << 255 << QByteArray("L0700\n");
    }
    void backlightLevels()
    {
        QFETCH(int, percent);
        QFETCH(QByteArray, command);
        startQuietly();
        m_link->sendScreenLighting(static_cast<unsigned char>(percent), QStringLiteral("Menu"));
        QTRY_COMPARE(m_peer->received(), command);
        QVERIFY(m_log->texts(QtInfoMsg).contains(
            QStringLiteral("Lighting set to %1 % by \"Menu\"").arg(percent)));
    }

    void powerSaveDimsToTheLowestLevel()
    {
        startQuietly();
        m_link->sendScreenLighting(80, QStringLiteral("Menu"));
        m_link->handlePowerSave(true);
        m_link->sendScreenLighting(50, QStringLiteral("Button"));
        m_link->handlePowerSave(false);
        QTRY_COMPARE(m_peer->received(), QByteArray("L0342\nL0001\nL0001\nL0155\n"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Lighting set to 0 % by \"Power Save Mode\""));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Lighting set to 0 % by \"Button\""));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Lighting set to 50 % by \"Power Save Mode\""));

        // A dark screen stays as it is.
        m_link->sendScreenLighting(0, QStringLiteral("Menu"));
        QTRY_VERIFY(m_peer->received().endsWith("L0155\nL0001\n"));
        m_peer->clearReceived();
        m_link->handlePowerSave(true);
        m_link->KeyboardReset();
        QTRY_COMPARE(m_peer->received(), QByteArray("RKBD\n"));
    }

    void keypadCommands()
    {
        startQuietly();
        m_link->sendButtonLighting(5, BUTTON_RED);
        m_link->sendButtonLighting(0, BUTTON_WHITE);
        m_link->setKeySensitivity(4);
        m_link->setKeySensitivity(0);
        m_link->KeyboardReset();
        m_link->PICReset();
        QTRY_COMPARE(m_peer->received(), QByteArray("K5\nKR\nK0\nKF\nS4\nRKBD\nRPIC\n"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Button lighting set to level 5 , colour  R"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Button lighting set to level 0 , colour  W"));
        QVERIFY(m_link->getLogText().endsWith(
            "[TX] K5\nKR\n[TX] K0\nKF\n[TX] S4\n[TX] RKBD\n[TX] RPIC"));
    }

    void keyReportsAndSensitivity()
    {
        startQuietly();
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        m_peer->send("KB2\r\n");
        QTRY_COMPARE(keys.count(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("2\r"));

        // Sensitivity 0 silences the keypad but is never sent; a restart still gets
        // the last real sensitivity.
        m_link->setKeySensitivity(0);
        m_peer->send("KB4\r\nOK\r\n");
        QTRY_VERIFY(m_peer->received().contains("S3\nV\nO\n"));
        QCOMPARE(keys.count(), 1);

        m_link->setKeySensitivity(2);
        m_peer->send("KB1");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] KB1"));
        m_timers->advance(PICCommunication::kReplyQuietMs);
        QCOMPARE(keys.count(), 2);
        QCOMPARE(keys.at(1).at(0).toString(), QStringLiteral("1"));
    }

    // A read hands over whatever has arrived, so a reply can be cut anywhere: each reply,
    // cut at every byte into two reads, acts once and as it does whole.
    void replyCutIntoTwoReads_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QStringList>("effects");
        const struct
        {
            const char *reply;
            QStringList effects;
        } replies[] = {
            { "KB16\r\n", { "keys 16\r" } },
            { "KB0\r\n", { "keys 0\r" } },
            { "OK\r\n", { "sent L0600\nK0\nKF\nS3\nV\nO\n" } },
            { "HB\r\n", { "sent WD\n" } },
            { "MV1.05\r\n", { "main version 1.05\r" } },
            { "OFFSET 1 2\r\n", { "offset OFFSET 1 2" } },
            { "RC1\r\n", { "logged PIC power up - Brownout" } },
            { "WDT ON\r\n", {} },
        };
        for (const auto &row : replies) {
            const QByteArray reply(row.reply);
            for (int cut = 0; cut < reply.size(); ++cut) {
                const QByteArray name = reply.left(cut).toPercentEncoding() + " | "
                    + reply.mid(cut).toPercentEncoding();
                QTest::newRow(name.constData()) << reply << cut << row.effects;
            }
        }
    }
    void replyCutIntoTwoReads()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, cut);
        QFETCH(QStringList, effects);
        startQuietly();
        const Effects seen(*m_link, *m_peer, *m_log);
        if (cut > 0) {
            const QByteArray first = reply.left(cut);
            m_peer->send(first);
            const QString entry = QString::fromUtf8(first).replace('\r', '\n').trimmed();
            QTRY_VERIFY2(m_link->getLogText().contains("[RX] " + entry),
                         qPrintable("the first read never arrived: " + m_link->getLogText()));
        }
        // Read alone: "WDT ON" drops the rest of its read.
        QVERIFY2(m_peer->sendUnread(reply.mid(cut)), "the second read never arrived");
        QTRY_VERIFY2(m_peer->unreadAtTheDisplay() == 0, "the link went deaf");
        QVERIFY2(settled(), "the link went deaf");
        QCOMPARE(seen.list(), effects);
        // Once: neither the quiet time nor a later read acts on it again.
        m_timers->advance(PICCommunication::kReplyQuietMs);
        QVERIFY2(settled(), "the link went deaf");
        QCOMPARE(seen.list(), effects);
    }

    // A reply whose line end never comes is heard once the line has been quiet; each read
    // starts the quiet time again.
    void unendedReplyActsWhenTheLineFallsQuiet()
    {
        startQuietly();
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        m_peer->send("KB");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] KB"));
        m_timers->advance(PICCommunication::kReplyQuietMs - 1);
        m_peer->send("1");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] 1"));
        m_timers->advance(PICCommunication::kReplyQuietMs - 1);
        QCOMPARE(keys.count(), 0);
        m_timers->advance(1);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("1"));

        // A heartbeat without its line end is answered too.
        m_peer->send("HB");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] HB"));
        m_timers->advance(PICCommunication::kReplyQuietMs);
        QTRY_COMPARE(m_peer->received(), QByteArray("WD\n"));
        QCOMPARE(keys.count(), 1);
    }

    // A firmware upload restarts the microcontroller in its boot loader: a reply cut off
    // before it is never completed, and the first reply after it is heard as it is.
    void uploadDropsAnUnendedReply()
    {
        startQuietly();
        m_home->write("main.hex", "; VKT dsPIC 1.05\n");
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        m_peer->send("KB1");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] KB1"));
        m_link->handleBootload();
        QVERIFY(m_log->texts(QtInfoMsg).contains("PIC updated"));
        m_log->clear();
        m_peer->send("RC6\r\n");
        QTRY_COMPARE(m_log->texts(), QStringList { "PIC power up - Reset/Update" });
        m_timers->advance(PICCommunication::kReplyQuietMs);
        QCOMPARE(keys.count(), 0);
        QCOMPARE(m_log->texts(), QStringList { "PIC power up - Reset/Update" });
    }

    void restartGetsTheStateBack()
    {
        startQuietly();
        m_link->sendScreenLighting(50, QStringLiteral("Menu"));
        m_link->sendButtonLighting(5, BUTTON_GREEN);
        m_link->setKeySensitivity(4);
        QTRY_COMPARE(m_peer->received(), QByteArray("L0155\nK5\nKG\nS4\n"));
        m_peer->clearReceived();

        m_peer->send("OK\r\n");
        QTRY_COMPARE(m_peer->received(), QByteArray("L0155\nK5\nKG\nS4\nV\nO\n"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Lighting set to 50 % by \"PIC restart\""));
    }

    // A restart waits for the microcontroller to settle before its state goes back. A key
    // pressed meanwhile is heard right after, not only once the next byte comes.
    void replyArrivingWhileTheLinkActsIsHeard()
    {
        PICTiming timing = fastTiming();
        timing.restartWaitMs = scaledMs(5000); // ended by the key report's arrival
        startQuietly(timing);
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        QVERIFY2(m_peer->sendWhileRead({ "OK\r\n", "KB2\r\n" }),
                 "the restart never reached the link");
        QTRY_VERIFY2(
            keys.count() == 1,
            qPrintable("the key pressed during the restart went unheard: " + m_link->getLogText()));
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("2\r"));
        QTRY_COMPARE(m_peer->received(), QByteArray("L0600\nK0\nKF\nS3\nV\nO\n"));
    }

    // Replies are acted on in the order they came: what arrives while a restart settles
    // waits until the replies before it are done, also while a later restart settles.
    void repliesActInArrivalOrder()
    {
        PICTiming timing = fastTiming();
        timing.restartWaitMs = scaledMs(5000); // each ended by the next piece's arrival
        startQuietly(timing);
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        const QByteArray restart = "L0600\nK0\nKF\nS3\nV\nO\n";
        // The key's release comes once the first restart's state has gone out: while the
        // second restart settles.
        QVERIFY2(m_peer->sendWhileRead({ "OK\r\n", "OK\r\nKB16\r\n", { "KB0\r\n", restart } }),
                 "the restart never reached the link");
        QTRY_VERIFY2_WITH_TIMEOUT(keys.count() == 2, qPrintable(m_link->getLogText()),
                                  scaledMs(20000));
        QStringList heard;
        for (const QList<QVariant> &key : keys)
            heard << key.at(0).toString();
        QCOMPARE(heard, (QStringList { "16\r", "0\r" }));
        QTRY_COMPARE(m_peer->received(), restart + restart);
    }

    // The event loop sees a reply arrive, but something done in the same turn, before the
    // port's read, waits on the line: a command going out, or the firmware upload reading
    // its answers. A wait that reads takes the reply, and the port's read then finds
    // nothing. In the program the last call that failed before that read is often a
    // socket's read that found nothing (EAGAIN), which Qt's port takes for a lost device.
    // The line is heard after, for good.
    void readThatFindsNothingLeavesTheLineHeard_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("a command going out") << false;
        QTest::newRow("the firmware upload") << true;
    }
    void readThatFindsNothingLeavesTheLineHeard()
    {
        QFETCH(bool, upload);
        startQuietly();
        if (upload)
            m_home->write("main.hex", "; VKT dsPIC 1.05\n");
        for (int beat = 1; beat <= 3; ++beat) {
            const int answeredBefore = m_peer->count("WD");
            QVERIFY2(m_peer->sendUnread("HB\r\n"), "the heartbeat never reached the link");
            QMetaObject::invokeMethod(
                m_link.get(),
                [this, upload] {
                    if (upload)
                        m_link->handleBootload();
                    else
                        m_link->KeyboardReset();
                    errno = EAGAIN;
                },
                Qt::QueuedConnection);
            QTRY_VERIFY(m_peer->count(upload ? "BOOT" : kSettleCommand) == beat);
            // The heartbeat that waited is answered, unless the upload took it: it reads
            // for itself. The next one, with nothing else going on, is answered too.
            const int answered = answeredBefore + (upload ? 0 : 1);
            QTRY_COMPARE(m_peer->count("WD"), answered);
            m_peer->send("HB\r\n");
            QTRY_VERIFY2(m_peer->count("WD") == answered + 1,
                         qPrintable(QStringLiteral("heartbeat %1 went unanswered: %2")
                                        .arg(beat)
                                        .arg(m_link->getLogText())));
        }
    }

    // A line whose device is gone is said once, with what happened, tried again quietly,
    // and read on once the device is back; what was set meanwhile then reaches the
    // microcontroller. Either way the display's end is hung up (poll's POLLHUP) and its
    // reads find nothing: the port's last error text is an older call's, never the reason.
    void lostLineIsOpenedAgain_data()
    {
        QTest::addColumn<FakeMicrocontroller::Loss>("loss");
        QTest::addColumn<QString>("said");
        QTest::newRow("the far end closed")
            << FakeMicrocontroller::Loss::Closed << "PIC serial line lost: the line hung up";
        QTest::newRow("the terminal hung up")
            << FakeMicrocontroller::Loss::HungUp << "PIC serial line lost: the line hung up";
    }
    void lostLineIsOpenedAgain()
    {
        QFETCH(FakeMicrocontroller::Loss, loss);
        QFETCH(QString, said);
        m_peer.reset();
        m_peer = std::make_unique<FakeMicrocontroller>(FakeMicrocontroller::Device::Link);
        startQuietly();
        if (!m_peer->hangUp(loss))
            QSKIP("this user may not hang up a terminal");
        QTRY_COMPARE(m_log->texts(QtWarningMsg).filter("PIC serial line lost:").size(), 1);
        QCOMPARE(m_log->texts(QtWarningMsg).filter("PIC serial line lost:"), QStringList { said });
        m_link->sendScreenLighting(50, QStringLiteral("Menu"));
        for (int tries = 0; tries < 3; ++tries)
            m_timers->advance(PICCommunication::kReopenMs);
        QCOMPARE(m_log->texts().filter("PIC serial line").size(), 1);

        m_peer->plugBackIn();
        m_timers->advance(PICCommunication::kReopenMs);
        QCOMPARE(m_log->texts(QtInfoMsg).count("PIC serial line open again"), 1);
        QTRY_COMPARE(m_peer->received(), QByteArray("L0155\nK0\nKF\nS3\nV\nO\n"));
        m_peer->send("HB\r\n");
        QTRY_COMPARE(m_peer->count("WD"), 1);
        QCOMPARE(m_log->texts().filter("PIC serial line").size(), 2);
    }

    // A lost line's log says whether a write or a read found it gone, as Qt gives a failed
    // write's EBADF or EIO the kind of a failed read's; a hang-up is said as one either way.
    // The display's end is spoiled behind the link's back while the link sends a command, or
    // while it waits for the boot loader's reply.
    void lostLineSaysReadOrWrite_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<bool>("awaitingReply");
        QTest::addColumn<QString>("said");
        QTest::newRow("a command finds no descriptor")
            << Spoil::Closed << false
            << "PIC serial line lost: write error: the descriptor is not open";
        QTest::newRow("a reply's wait finds no descriptor")
            << Spoil::Closed << true
            << "PIC serial line lost: read error: the descriptor is not open";
        QTest::newRow("a command finds the line failed")
            << Spoil::BrokenPipe << false << "PIC serial line lost: write error: Broken pipe";
        QTest::newRow("a command finds the line hung up")
            << Spoil::HungUp << false << "PIC serial line lost: the line hung up";
    }
    void lostLineSaysReadOrWrite()
    {
        QFETCH(Spoil, spoil);
        QFETCH(bool, awaitingReply);
        QFETCH(QString, said);
        PICTiming timing = fastTiming();
        timing.readMs = scaledMs(2000); // each read is ended by a reply or by the loss
        startQuietly(timing);
        const auto spoilIt = [this, spoil] {
            if (spoil == Spoil::HungUp)
                return m_peer->hangUp();
            return m_peer->spoilDisplayEnd(spoil == Spoil::Closed
                                               ? FakeMicrocontroller::Spoiled::Closed
                                               : FakeMicrocontroller::Spoiled::BrokenPipe);
        };
        if (awaitingReply) {
            m_home->write("main.hex", "; VKT dsPIC 1.05\n");
            m_peer->setResponder([spoilIt](const QByteArray &line) {
                return line == "BOOT" && spoilIt() ? QByteArray("x") : QByteArray();
            });
            QVERIFY(m_peer->sendUnread("x")); // the reply to the read before the boot command
            m_link->handleBootload();
        } else {
            QVERIFY(spoilIt());
            m_link->sendScreenLighting(50, QStringLiteral("Menu"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_log->texts(QtWarningMsg).filter("PIC serial line lost:"),
                                  QStringList { said }, scaledMs(5000));
    }

    // Which of poll's events the link is told of a descriptor whose device may be gone:
    // the ends of a pipe stand in for a line.
    void descriptorLossSaysWhatPollSaw()
    {
        QCOMPARE(descriptorLoss(-1), DescriptorLoss::None);
        int hungUp[2];
        QVERIFY(::pipe(hungUp) == 0);
        QCOMPARE(descriptorLoss(hungUp[0]), DescriptorLoss::None);
        ::close(hungUp[1]);
        QCOMPARE(descriptorLoss(hungUp[0]), DescriptorLoss::HungUp); // POLLHUP
        ::close(hungUp[0]);
        QCOMPARE(descriptorLoss(hungUp[0]), DescriptorLoss::NotOpen); // POLLNVAL

        int failed[2];
        QVERIFY(::pipe(failed) == 0);
        ::close(failed[0]);
        QCOMPARE(descriptorLoss(failed[1]), DescriptorLoss::Failed); // POLLERR alone
        ::close(failed[1]);
    }

    void heartbeatWatchdog()
    {
        start();
        m_timers->advance(4999);
        QCOMPARE(m_log->texts(QtWarningMsg).count("PIC heart beat not recieved in 5 seconds"), 0);
        m_timers->advance(1);
        QCOMPARE(m_log->texts(QtWarningMsg).count("PIC heart beat not recieved in 5 seconds"), 1);

        m_peer->send("HB\r\n");
        QTRY_COMPARE(m_peer->received(), kStartup + "WD\n");
        QCOMPARE(m_log->texts(QtInfoMsg).count("Recieved PIC heartbeat"), 1);

        // Heartbeats in time: answered, nothing logged.
        for (int beat = 0; beat < 3; ++beat) {
            m_timers->advance(4000);
            m_peer->send("HB\r\n");
            QTRY_COMPARE(m_peer->count("WD"), beat + 2);
        }
        m_timers->advance(4999);
        QCOMPARE(m_log->texts(QtWarningMsg).count("PIC heart beat not recieved in 5 seconds"), 1);
        QCOMPARE(m_log->texts(QtInfoMsg).count("Recieved PIC heartbeat"), 1);
        m_timers->advance(1);
        QCOMPARE(m_log->texts(QtWarningMsg).count("PIC heart beat not recieved in 5 seconds"), 2);
    }

    void versionsAndOffset()
    {
        startQuietly();
        QSignalSpy main(m_link.get(), &PICCommunication::PICMain);
        QSignalSpy boot(m_link.get(), &PICCommunication::PICBoot);
        m_peer->send("MV1.05\r\nBV2.01\r\nOFFSET 1 2\r\nBC\r\n");
        QTRY_COMPARE(m_link->offsetLine, QStringLiteral("OFFSET 1 2"));
        QCOMPARE(main.count(), 1);
        QCOMPARE(main.at(0).at(0).toString(), QStringLiteral("1.05\r"));
        QCOMPARE(boot.count(), 1);
        QCOMPARE(boot.at(0).at(0).toString(), QStringLiteral("2.01\r"));
        QVERIFY(m_log->texts(QtWarningMsg).contains("PIC Error - I2C crash"));
        QVERIFY(
            m_link->getLogText().endsWith("[RX] MV1.05\n[RX] BV2.01\n[RX] OFFSET 1 2\n[RX] BC"));
    }

    void replyAcrossTwoReads()
    {
        startQuietly();
        QSignalSpy main(m_link.get(), &PICCommunication::PICMain);
        m_peer->send("MV1.");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] MV1."));
        m_peer->send("05\r\n");
        QTRY_COMPARE(main.count(), 1);
        QCOMPARE(main.at(0).at(0).toString(), QStringLiteral("1.05\r"));

        m_peer->send("OFFSET 1 2");
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] OFFSET 1 2"));
        QCOMPARE(m_link->offsetLine, QString());
        m_peer->send("\r\n");
        QTRY_COMPARE(m_link->offsetLine, QStringLiteral("OFFSET 1 2"));
    }

    void unterminatedReplyIsDropped()
    {
        startQuietly();
        QSignalSpy main(m_link.get(), &PICCommunication::PICMain);
        m_peer->send("MV" + QByteArray(200, '9'));
        QTRY_VERIFY(m_link->getLogText().endsWith("9"));
        m_peer->send(QByteArray(100, '9'));
        QTRY_VERIFY(
            m_log->texts(QtWarningMsg)
                .contains("PICCommunication:: Dropped an unterminated reply of 302 characters"));
        m_peer->send("\r\nMV1.05\r\n");
        QTRY_COMPARE(main.count(), 1);
        QCOMPARE(main.at(0).at(0).toString(), QStringLiteral("1.05\r"));

        // A key report that never ends is dropped too, before its end comes, and what
        // follows its end is heard as it is.
        QSignalSpy keys(m_link.get(), &PICCommunication::buttonString);
        m_peer->send("KB" + QByteArray(200, '1'));
        QTRY_VERIFY(m_link->getLogText().endsWith("1"));
        m_peer->send(QByteArray(200, '1'));
        QTRY_VERIFY(m_log->texts(QtWarningMsg)
                        .contains("PICCommunication:: Dropped an unterminated reply of 402 "
                                  "characters"));
        m_peer->send("\r\nKB2\r\n");
        QTRY_COMPARE(keys.count(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("2\r"));

        // Noise that never ends is dropped as well, without a line: it may last.
        m_log->clear();
        for (const char noise : { 'x', 'y', 'z' }) {
            m_peer->send(QByteArray(200, noise));
            QTRY_VERIFY(m_link->getLogText().endsWith(QLatin1Char(noise)));
        }
        m_peer->send("\r\nKB4\r\n");
        QTRY_COMPARE(keys.count(), 2);
        QCOMPARE(keys.at(1).at(0).toString(), QStringLiteral("4\r"));
        QCOMPARE(m_log->texts(), QStringList());
    }

    void watchdogOnDropsTheRestOfTheRead()
    {
        startQuietly();
        QSignalSpy main(m_link.get(), &PICCommunication::PICMain);
        m_peer->send("HB\r\nWDT ON\r\nMV1.05\r\n");
        QTRY_COMPARE(m_peer->received(), QByteArray("WD\n"));
        QTRY_VERIFY(m_link->getLogText().endsWith("[RX] WDT ON"));
        QCOMPARE(main.count(), 0);
    }

    void resetCauses_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << QByteArray("RC0\r\n") << int(QtInfoMsg) << "PIC power up - Normal";
        QTest::newRow("1") << QByteArray("RC1\r\n") << int(QtCriticalMsg)
                           << "PIC power up - Brownout";
        QTest::newRow("4") << QByteArray("RC4\r\n") << int(QtCriticalMsg)
                           << "PIC power up - Internal Watchdog";
        QTest::newRow("6 after start-up")
            << QByteArray("RC6\r\n") << int(QtInfoMsg) << "PIC power up - Reset/Update";
        QTest::newRow("7") << QByteArray("RC7\r\n") << int(QtCriticalMsg) << "PIC power up - MCLR";
        QTest::newRow("9") << QByteArray("RC9\r\n") << int(QtCriticalMsg)
                           << "PIC power up - Config mismatch";
        QTest::newRow("14") << QByteArray("RC14\r\n") << int(QtCriticalMsg)
                            << "PIC power up - Illegal op";
        QTest::newRow("15") << QByteArray("RC15\r\n") << int(QtCriticalMsg)
                            << "PIC power up - Trap conflict";
        QTest::newRow("16") << QByteArray("RC16\r\n") << int(QtWarningMsg) << "PIC power up - None";
        QTest::newRow("padded") << QByteArray("RC 9 \r\n") << int(QtCriticalMsg)
                                << "PIC power up - Config mismatch";
        QTest::newRow("not a number")
            << QByteArray("RCx\r\n") << int(QtInfoMsg) << "PIC power up - Normal";
        QTest::newRow("empty") << QByteArray("RC\r\n") << int(QtInfoMsg) << "PIC power up - Normal";
        QTest::newRow("beyond 32 bits")
            << QByteArray("RC4294967297\r\n") << int(QtInfoMsg) << "PIC power up - Normal";
        QTest::newRow("unknown cause") << QByteArray("RC2\r\n") << -1 << QString();
    }
    void resetCauses()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, level);
        QFETCH(QString, message);
        startQuietly();
        m_peer->send(reply + "RC\xff\r\n"); // the second, unreadable, logs Normal: a marker
        QTRY_VERIFY(m_log->texts().contains("PIC power up - Normal"));
        QStringList causes = m_log->texts().filter("PIC power up");
        causes.removeLast();
        if (level < 0) {
            QCOMPARE(causes, QStringList {});
            return;
        }
        QCOMPARE(causes, QStringList { message });
        QVERIFY(m_log->texts(QtMsgType(level)).contains(message));
    }

    void announcedResets()
    {
        startQuietly();
        m_peer->send("RC6\r\n");
        QTRY_VERIFY(m_log->texts(QtInfoMsg).contains("PIC power up - Reset/Update"));
        m_peer->send("RC6\r\n");
        QTRY_VERIFY(m_log->texts(QtWarningMsg).contains("PIC power up - Watchdog Timeout"));
        m_link->PICReset();
        m_peer->send("RC6\r\n");
        QTRY_COMPARE(m_log->texts(QtInfoMsg).count("PIC power up - Reset/Update"), 2);
    }

    void serialLogKeepsTheLastFifty()
    {
        startQuietly();
        for (int i = 0; i < 60; ++i)
            m_link->setKeySensitivity(static_cast<unsigned char>(i + 1));
        const QStringList entries = m_link->getLogText().split('\n');
        QCOMPARE(entries.size(), 50);
        QCOMPARE(entries.first(), QStringLiteral("[TX] S11"));
        QCOMPARE(entries.last(), QStringLiteral("[TX] S60"));
    }

    void runsWithoutThePort()
    {
        const ScopedEnv device("ZELVO_SERIAL_DEVICE", "/nonexistent/ttyLP0");
        start();
        QCOMPARE(m_log->texts(QtWarningMsg)
                     .count("Error opening port: \"No such file or directory\" "
                            "\"/nonexistent/ttyLP0\""),
                 1);
        m_link->sendScreenLighting(50, QStringLiteral("Menu"));
        m_link->handleBootload();
        QCOMPARE(m_link->getLogText(), QString());
        m_timers->advance(5000);
        QCOMPARE(m_log->texts(QtWarningMsg).count("PIC heart beat not recieved in 5 seconds"), 1);
        QCOMPARE(m_peer->received(), QByteArray());
    }

private:
    void start(const PICTiming &timing = fastTiming())
    {
        m_link = std::make_unique<PICCommunication>(nullptr, timing);
    }

    // True once the link has acted on every byte sent to it and the peer holds every byte
    // the link sent: a reply that does nothing, then a command, make it through.
    [[nodiscard]] bool settled()
    {
        const qsizetype marks = m_link->getLogText().count(QStringLiteral("[RX] RC2"));
        m_peer->send(kSettleReply);
        if (!QTest::qWaitFor(
                [&] { return m_link->getLogText().count(QStringLiteral("[RX] RC2")) > marks; },
                scaledMs(5000)))
            return false;
        const int commands = m_peer->count(kSettleCommand);
        m_link->KeyboardReset();
        return QTest::qWaitFor([&] { return m_peer->count(kSettleCommand) > commands; },
                               scaledMs(5000));
    }

    // Starts the link and forgets its start-up traffic.
    void startQuietly(const PICTiming &timing = fastTiming())
    {
        start(timing);
        QTRY_COMPARE(m_peer->received(), kStartup);
        m_peer->clearReceived();
        m_log->clear();
    }

    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeTimers> m_timers;
    std::unique_ptr<FakeMicrocontroller> m_peer;
    std::unique_ptr<PICCommunication> m_link;
};

QTEST_GUILESS_MAIN(TestPICCommunication)
#include "tst_piccommunication.moc"
