/*
 * Tests the Fastnet frames FastnetCompiler sends through a RecordingSender, and how it holds and
 * resends them. Commands that need an acknowledgement go to port 2041, are kept in the pending
 * list with their sequence number and keep a repeating resend timer running until HandleAck has
 * removed them all. Remote display frames go to port 2040 and are not kept, though each one still
 * uses a sequence number, which skipSequences relies on. The expected frames are given as hex,
 * with the sequence byte at index 5.
 */
#include "network/FastnetCompiler.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/TempHome.h"

#include <QTest>

#include <functional>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

using Command = std::function<void(FastnetCompiler &)>;

} // namespace

class TestFastnetCompiler : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<RecordingSender> m_sender;
    std::unique_ptr<FastnetCompiler> m_compiler;

    // Takes the first QTimer child of the compiler, the one that drives the resends.
    [[nodiscard]] QTimer *resendTimer() const { return m_compiler->findChild<QTimer *>(); }
    [[nodiscard]] QList<QByteArray> pendingFrames() const
    {
        QList<QByteArray> frames;
        // Each pending entry pairs a sequence number with a frame; only the frame bytes are kept
        // here.
        for (const auto &entry : m_compiler->pending())
            frames << entry.second;
        return frames;
    }
    // Advances the compiler's own sequence counter to value.
    void skipSequences(int count)
    {
        // Remote display end is used because it uses a sequence number without waiting for an
        // acknowledgement, so the pending list stays as it was.
        for (int i = 0; i < count; ++i)
            m_compiler->RemoteDisplayEnd(0x23);
        // Clears the frames these calls sent, so a test sees only its own.
        m_sender->fastnet.clear();
    }

private slots:
    void init()
    {
        // A fresh temporary home for each case, made before the compiler and released after it.
        m_home = std::make_unique<TempHome>();
        m_sender = std::make_unique<RecordingSender>();
        m_compiler = std::make_unique<FastnetCompiler>(m_sender.get(), nullptr);
    }
    void cleanup()
    {
        m_compiler.reset();
        m_sender.reset();
        m_home.reset();
    }

    // Every frame as the first command after start (sequence 0).
    void frames_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("waits");
        QTest::newRow("trigger MOB") << Command([](FastnetCompiler &c) { c.TriggerMOB(); })
                                     << hex("ff6f02048c0001") << 2041 << true;
        QTest::newRow("silence MOB") << Command([](FastnetCompiler &c) { c.SilenceMOB(); })
                                     << hex("ff6f02048c0002") << 2041 << true;
        QTest::newRow("clear MOB") << Command([](FastnetCompiler &c) { c.ClearMOB(); })
                                   << hex("ff6f02048c0003") << 2041 << true;
        QTest::newRow("silence alarm 12") << Command([](FastnetCompiler &c) { c.SilenceAlarm(12); })
                                          << hex("fe6f02e7aa000c") << 2041 << true;
        QTest::newRow("request timer") << Command([](FastnetCompiler &c) { c.requestTimer(); })
                                       << hex("056f02d0ba0075") << 2041 << true;
        QTest::newRow("start timer") << Command([](FastnetCompiler &c) { c.StartTimer(); })
                                     << hex("056f02ccbe0075") << 2041 << true;
        QTest::newRow("stop timer") << Command([](FastnetCompiler &c) { c.StopTimer(); })
                                    << hex("056f02dbaf0075") << 2041 << true;
        QTest::newRow("sync timer") << Command([](FastnetCompiler &c) { c.SyncTimer(); })
                                    << hex("056f02dab00075") << 2041 << true;
        QTest::newRow("freeze timer") << Command([](FastnetCompiler &c) { c.FreezeTimer(); })
                                      << hex("056f02dcae0075") << 2041 << true;
        QTest::newRow("timer value 300, eleven bytes")
            << Command([](FastnetCompiler &c) { c.SendTimerValue(300); })
            << hex("056f05d4b3007531012c00") << 2041 << true;
        // 40000 goes out unsigned as 9c 40; 300 in the row above is 01 2c.
        QTest::newRow("timer value above 32767")
            << Command([](FastnetCompiler &c) { c.SendTimerValue(40000); })
            << hex("056f05d4b30075319c4000") << 2041 << true;
        // Only the low byte of node 0x0123 is sent: the frame starts with 23.
        QTest::newRow("remote display start, node in the low byte")
            << Command([](FastnetCompiler &c) { c.RemoteDisplayStart(0x0123, 0xFF); })
            << hex("236f02f676"
                   "00ff")
            << 2040 << false;
        QTest::newRow("remote display set Hdg")
            << Command([](FastnetCompiler &c) { c.RemoteDisplaySet(0x23, 2, 0x0141, 73, "Hdg"); })
            << hex("236f07f770"
                   "00024941484447")
            << 2040 << false;
        // Each character of the label becomes one byte, as the expected frame shows, with the last
        // character sent as 00.
        QTest::newRow("remote display set, label beyond one byte") << Command(
            [](FastnetCompiler &c) { c.RemoteDisplaySet(0x23, 0, 0, 1, QStringLiteral("é°Ω")); })
                                                                   << hex("236f07f770"
                                                                          "00000100c9b000")
                                                                   << 2040 << false;
        QTest::newRow("remote display end")
            << Command([](FastnetCompiler &c) { c.RemoteDisplayEnd(0x23); }) << hex("236f01f87500")
            << 2040 << false;
    }
    void frames()
    {
        QFETCH(Command, command);
        QFETCH(QByteArray, frame);
        QFETCH(int, port);
        QFETCH(bool, waits);

        command(*m_compiler);

        QCOMPARE(m_sender->fastnet.size(), 1);
        QCOMPARE(m_sender->fastnet.first().bytes.toHex(' '), frame.toHex(' '));
        QCOMPARE(m_sender->fastnet.first().port, port);
        QCOMPARE(pendingFrames(), waits ? QList<QByteArray> { frame } : QList<QByteArray> {});
        // Only frames that wait for an acknowledgement start the resend timer.
        QCOMPARE(resendTimer()->isActive(), waits);
    }

    void longLabelIsCutToFitTheLengthByte()
    {
        // A 300-character label is more than the length byte can hold.
        m_compiler->RemoteDisplaySet(0x23, 1, 0, 5, QString(300, QLatin1Char('a')));
        const QByteArray frame = m_sender->fastnet.first().bytes;
        // The length byte at index 2 is capped at 255, so the frame is 5 + 255 = 260 bytes.
        QCOMPARE(uchar(frame.at(2)), uchar(255));
        QCOMPARE(frame.size(), 5 + 255);
        // Upper-cased, the label starts at index 9 and fills the remaining 260 - 9 = 251 bytes.
        QCOMPARE(frame.mid(9), QByteArray(251, 'A'));
    }

    void lightingGoesTwiceWithoutSequence()
    {
        m_compiler->sendLighting(2);
        QCOMPARE(m_sender->fastnet.size(), 1);
        // The second copy arrives later, so it is waited for.
        QTRY_COMPARE(m_sender->fastnet.size(), 2);
        for (const RecordingSender::Sent &sent : std::as_const(m_sender->fastnet)) {
            QCOMPARE(sent.bytes, hex("ff6f01c9c802"));
            QCOMPARE(sent.port, 2040);
        }
        QVERIFY(m_compiler->pending().isEmpty());
        // The sequence counter did not move: the next command still carries 0.
        m_compiler->TriggerMOB();
        // Index 5 holds the sequence byte.
        QCOMPARE(m_sender->fastnet.last().bytes.at(5), '\0');
    }

    void resendsEveryPendingFrameUntilAcknowledged()
    {
        QTimer *timer = resendTimer();
        // Default interval of 300 ms, repeating; the test drops it to 1 ms to see resends quickly.
        QCOMPARE(timer->interval(), 300);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(!timer->isActive());

        m_compiler->TriggerMOB();
        m_sender->fastnet.clear();
        timer->setInterval(1);
        // At least two resends of the same frame, each to the acknowledgement port.
        QTRY_VERIFY(m_sender->fastnet.size() >= 2);
        for (const RecordingSender::Sent &sent : std::as_const(m_sender->fastnet)) {
            QCOMPARE(sent.bytes, hex("ff6f02048c0001"));
            QCOMPARE(sent.port, 2041);
        }

        // Acknowledging the only pending sequence empties the list and stops the timer.
        m_compiler->HandleAck(0);
        QVERIFY(!timer->isActive());
        QVERIFY(m_compiler->pending().isEmpty());
    }

    void acknowledgementRemovesTheRightFrames()
    {
        skipSequences(4);
        m_compiler->StartTimer(); // sequence 4
        m_compiler->SilenceAlarm(12); // sequence 5
        const QByteArray timerFrame = hex("056f02ccbe0475");
        const QByteArray alarmFrame = hex("fe6f02e7aa050c");
        QCOMPARE(pendingFrames(), (QList<QByteArray> { timerFrame, alarmFrame }));

        m_sender->fastnet.clear();
        m_compiler->ResendMessage();
        // ResendMessage sends every pending frame once, oldest first.
        QCOMPARE(m_sender->fastnet.size(), 2);
        QCOMPARE(m_sender->fastnet.at(0).bytes, timerFrame);
        QCOMPARE(m_sender->fastnet.at(1).bytes, alarmFrame);
        QCOMPARE(m_sender->fastnet.at(1).port, 2041);

        // An acknowledgement for a sequence that is not pending changes nothing.
        m_compiler->HandleAck(9);
        QCOMPARE(pendingFrames().size(), 2);
        QVERIFY(resendTimer()->isActive());

        // Removes only the frame with that sequence; the timer keeps running while one frame is
        // still waiting.
        m_compiler->HandleAck(5);
        QCOMPARE(pendingFrames(), QList<QByteArray> { timerFrame });
        QVERIFY(resendTimer()->isActive());

        m_compiler->HandleAck(4);
        QVERIFY(pendingFrames().isEmpty());
        QVERIFY(!resendTimer()->isActive());
    }

    void sequenceWrapsAndOneAckClearsBothHolders()
    {
        m_compiler->StartTimer(); // sequence 0
        // 255 further sequences bring the 8-bit counter back round to 0.
        skipSequences(255);
        m_compiler->StopTimer(); // sequence 0 again
        QCOMPARE(m_compiler->pending().size(), 2);
        QCOMPARE(m_compiler->pending().at(1).first, uchar(0));

        // One acknowledgement removes every pending frame with that sequence, here both.
        m_compiler->HandleAck(0);
        QVERIFY(m_compiler->pending().isEmpty());
        QVERIFY(!resendTimer()->isActive());
    }

    void fullListDropsTheOldestButNeverManOverboard()
    {
        LogCapture log;
        m_compiler->TriggerMOB(); // sequence 0, kept whatever comes after
        for (int i = 0; i < FastnetCompiler::kMaxPending; ++i)
            m_compiler->StartTimer(); // sequences 1..32

        const auto pending = m_compiler->pending();
        QCOMPARE(pending.size(), FastnetCompiler::kMaxPending);
        // The MOB frame, with command byte 04 at index 3, stays at the front.
        QCOMPARE(pending.first().first, uchar(0));
        QCOMPARE(uchar(pending.first().second.at(3)), uchar(0x04));
        QCOMPARE(pending.at(1).first, uchar(2)); // 1 was the oldest timer command
        QCOMPARE(pending.last().first, uchar(32));
        // The dropped frame is named in the warning by its sequence and its command byte cc.
        QCOMPARE(log.texts(QtWarningMsg),
                 QStringList { "FastnetCompiler:: Too many unacknowledged commands, dropped "
                               "sequence 1 command cc" });
    }

    void manOverboardFramesAreNeverDropped()
    {
        LogCapture log;
        for (int i = 0; i < FastnetCompiler::kMaxPending + 3; ++i)
            m_compiler->TriggerMOB();
        // The list grows past kMaxPending, since MOB frames are never dropped, and no warning is
        // logged.
        QCOMPARE(m_compiler->pending().size(), FastnetCompiler::kMaxPending + 3);
        QVERIFY(log.texts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFastnetCompiler)
#include "tst_fastnetcompiler.moc"
