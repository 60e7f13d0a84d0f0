/*
 * Exercises PICCommunication's firmware check and upload against a FakeMicrocontroller. Each test
 * writes or omits main.hex in a temporary home, scripts the peer's answers and record
 * acknowledgements, then calls start, which constructs the link so that its constructor runs the
 * check and the start-up commands. The test then compares the exact bytes the peer received and
 * the captured log messages. All scripting has to happen before start, because the constructor
 * does the talking.
 */
#include "app/PICCommunication.h"
#include "tests/support/FakeMicrocontroller.h"
#include "tests/support/FakeTimers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimeScale.h"

#include <QTest>

namespace {

// Gives the file's version, 1.05, which each test's answer is compared against. In
// fileIsSentLineByLine this first line is not sent, although a later comment line is.
const QByteArray kHeader = "; VKT dsPIC 1.05\n";
// Any reply other than this single byte counts as a refusal; acknowledgeRecords uses 0x15 for
// that.
const QByteArray kAck(1, '\x06');
// Long enough for an answer from the peer's thread on a loaded machine, and the time scale
// longer traced: an answer that misses its read is a resend the test did not expect.
int answeredReadMs()
{
    return scaledMs(120);
}
// For a microcontroller that never answers.
constexpr int kSilentReadMs = 20;

// Keeps the retry pause and restart wait tiny so resends and restarts finish quickly, and makes
// the write timeout generous so no write times out.
PICTiming fastTiming(int readMs)
{
    PICTiming timing;
    timing.readMs = readMs;
    timing.writeMs = 2000;
    timing.retryPauseMs = 1;
    timing.restartWaitMs = 10;
    return timing;
}

// What the display sends after the firmware check, before its start-up commands.
QByteArray uploadOf(const QByteArray &lines)
{
    // Uploaded lines each end in \r. For a header-only file, uploadOf("") is just this prefix.
    return "\nBOOT\n\r" + lines;
}

} // namespace

class TestPICFirmware : public QObject
{
    Q_OBJECT

private slots:
    // Every test, and every data row, gets a new log, home, timers and peer, so no counts or
    // received bytes carry over.
    void init()
    {
        m_log = std::make_unique<LogCapture>();
        m_home = std::make_unique<TempHome>();
        m_timers = std::make_unique<FakeTimers>();
        m_peer = std::make_unique<FakeMicrocontroller>();
    }
    void cleanup()
    {
        // The link is released first, while the peer, timers and home it used still exist; the
        // rest go in reverse order of creation.
        m_link.reset();
        m_peer.reset();
        m_timers.reset();
        m_home.reset();
        m_log.reset();
    }

    // The file's version against the microcontroller's answer decides the upload.
    void versionDecision_data()
    {
        // answer is the raw reply to V, upload says whether BOOT must appear, and infos lists the
        // exact info messages, with power-up messages left out.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QStringList>("infos");
        QTest::newRow("same version")
            << QByteArray("MV1.05\r\n") << false
            << QStringList { "Hex File found - versions match - no update needed",
                             "PMMC version -  \"1.05\"" };
        QTest::newRow("microcontroller newer")
            << QByteArray("MV1.10\r\n") << true
            << QStringList { "Hex File found - versions mismatch - attempting update",
                             "Update version -  \"1.10\"  to  \"1.05\"", "PIC updated" };
        QTest::newRow("microcontroller older")
            << QByteArray("MV1.02\r\n") << false
            << QStringList { "Hex File found - versions outdated - no update needed" };
        QTest::newRow("version in another form counts as 0")
            << QByteArray("MV10.5\r\n") << false
            << QStringList { "Hex File found - versions outdated - no update needed" };
        QTest::newRow("answer among other replies")
            << QByteArray("RC0\r\nBV2.01\r\nMV1.05\r\n") << false
            << QStringList { "Hex File found - versions match - no update needed",
                             "PMMC version -  \"1.05\"" };
    }
    void versionDecision()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, upload);
        QFETCH(QStringList, infos);
        // The file holds one end record, and every record is acknowledged on its first send, so
        // any upload that starts also finishes.
        m_home->write("main.hex", kHeader + ":00000001FF\n");
        m_peer->answer("V", answer);
        acknowledgeRecords(1);
        start(answeredReadMs());

        QCOMPARE(m_peer->received().contains("BOOT\n"), upload);
        QStringList logged;
        for (const LogCapture::Entry &entry : m_log->entries()) {
            // Power-up messages depend on what the peer sends, so only the version messages are
            // compared.
            if (entry.type == QtInfoMsg && !entry.message.startsWith("PIC power up"))
                logged << entry.message;
        }
        QCOMPARE(logged, infos);
        // The version check asked once and the start-up commands follow it.
        QCOMPARE(m_peer->count("V"), 2);
        QTRY_VERIFY(m_peer->received().endsWith("V\nO\nR\n"));
    }

    void silentMicrocontrollerGetsTheFile()
    {
        m_home->write("main.hex", kHeader);
        start(kSilentReadMs);
        // With no answer, V is asked five times before the header-only file is uploaded anyway; no
        // records means no acknowledgements are needed.
        QCOMPARE(m_peer->received(),
                 "\nS3\n\n" + QByteArray("V\n").repeated(5) + uploadOf("") + "V\nO\nR\n");
        QVERIFY(m_log->texts(QtWarningMsg)
                    .contains("Hex File found - PIC not responding - attempting update"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("Loading version -  \"1.05\""));
        QVERIFY(m_log->texts(QtInfoMsg).contains("PIC updated"));
    }

    void fileIsSentLineByLine()
    {
        m_home->write(
            "main.hex",
            kHeader
                + ":020000040000FA\r\n\n; a note\n:10000000000102030405060708090A0B0C0D0E0F78\n"
                  "\n:00000001FF\n");
        m_peer->answer("V", "MV1.10\r\n");
        acknowledgeRecords(1);
        start(answeredReadMs());
        // The \r\n line goes out ending in \r only, blank lines are dropped and the "; a note"
        // line is sent.
        QCOMPARE(m_peer->received(),
                 "\nS3\n\nV\n"
                     + uploadOf(":020000040000FA\r; a note\r"
                                ":10000000000102030405060708090A0B0C0D0E0F78\r:00000001FF\r")
                     + "V\nO\nR\n");
        QVERIFY(m_log->texts(QtInfoMsg).contains("PIC updated"));
        // Blank lines are not sent and do not count as lines.
        QVERIFY(m_link->getLogText().contains("[TX] :00000001FF\n[TX] V"));
    }

    void recordResends_data()
    {
        // acknowledgedSend is the arrival on which the first record is accepted, with 0 meaning
        // never; sends is how often it must arrive.
        QTest::addColumn<int>("acknowledgedSend");
        QTest::addColumn<int>("sends");
        QTest::addColumn<bool>("finished");
        QTest::newRow("acknowledged at once") << 1 << 1 << true;
        QTest::newRow("acknowledged on the second send") << 2 << 2 << true;
        QTest::newRow("acknowledged on the third send") << 3 << 3 << true;
        // The record is sent at most three times. After that the end record is never sent and the
        // update is abandoned with a warning.
        QTest::newRow("never acknowledged") << 0 << 3 << false;
    }
    void recordResends()
    {
        QFETCH(int, acknowledgedSend);
        QFETCH(int, sends);
        QFETCH(bool, finished);
        m_home->write("main.hex", kHeader + ":020000040000FA\n:00000001FF\n");
        m_peer->answer("V", "MV1.10\r\n");
        acknowledgeRecords(acknowledgedSend, ":020000040000FA");
        start(answeredReadMs());

        QCOMPARE(m_peer->count(":020000040000FA"), sends);
        // The end record goes out, once, only if the first record got through.
        QCOMPARE(m_peer->count(":00000001FF"), finished ? 1 : 0);
        QCOMPARE(m_log->texts(QtInfoMsg).contains("PIC updated"), finished);
        QCOMPARE(m_log->texts(QtWarningMsg)
                     .contains("Checksum failed or PIC not responding - skip PIC update"),
                 !finished);
        // The link works on either way.
        QTRY_VERIFY(m_peer->received().endsWith("V\nO\nR\n"));
    }

    void noFileNoUpload()
    {
        m_peer->answer("V", "MV1.10\r\n");
        start(answeredReadMs());
        // Without a file no version check is made; the single V belongs to the start-up commands.
        QCOMPARE(m_peer->received(), QByteArray("\nS3\n\nV\nO\nR\n"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("No Hex file present - skip PIC update"));

        m_peer->clearReceived();
        // Asking for an upload with no file sends only a newline and logs the skip message a
        // second time.
        m_link->handleBootload();
        QTRY_COMPARE(m_peer->received(), QByteArray("\n"));
        QCOMPARE(m_log->texts(QtInfoMsg).count("No Hex file present - skip PIC update"), 2);
    }

    // The web interface's upload runs while replies are being read: they stay in the
    // port for the upload, and the reset after it is an announced one.
    void uploadOnRequest()
    {
        m_home->write("main.hex", kHeader + ":00000001FF\n");
        m_peer->answer("V", "MV1.05\r\n");
        acknowledgeRecords(1);
        start(answeredReadMs());
        // RC6 from the peer is logged as a Reset/Update power-up.
        m_peer->send("RC6\r\n");
        QTRY_VERIFY(m_log->texts(QtInfoMsg).contains("PIC power up - Reset/Update"));
        m_peer->clearReceived();

        m_link->handleBootload();
        // The upload goes ahead even though the versions match, and no version check or start-up
        // commands surround it.
        QCOMPARE(m_peer->received(), uploadOf(":00000001FF\r"));
        QVERIFY(m_log->texts(QtInfoMsg).contains("PIC updated"));
        m_peer->send("RC6\r\n");
        QTRY_COMPARE(m_log->texts(QtInfoMsg).count("PIC power up - Reset/Update"), 2);
        // The RC6 that follows the upload is treated as an announced reset, not a watchdog
        // timeout.
        QCOMPARE(m_log->texts(QtWarningMsg).count("PIC power up - Watchdog Timeout"), 0);
    }

private:
    void start(int readMs)
    {
        // The constructor does the whole firmware check and start-up, so the peer must already be
        // scripted.
        m_link = std::make_unique<PICCommunication>(nullptr, fastTiming(readMs));
        // The constructor's writes are done; let the peer read the last of them.
        QTRY_VERIFY(m_peer->received().endsWith("R\n"));
    }

    // Records are acknowledged at once, except that hardRecord is refused until its
    // nth arrival (0: always).
    void acknowledgeRecords(int nth, const QByteArray &hardRecord = QByteArray())
    {
        // A raw pointer is captured because the responder lives inside the peer that owns it.
        FakeMicrocontroller *peer = m_peer.get();
        m_peer->setResponder([peer, nth, hardRecord](const QByteArray &line) {
            // Non-record lines such as V get no bytes from this responder.
            if (!line.startsWith(':'))
                return QByteArray();
            // count includes the current arrival. With nth 2, the first send gives count 1 and is
            // refused, and the second gives count 2 and is acknowledged. With the default empty
            // hardRecord, no record can match, so every record is acknowledged.
            const bool acknowledge = line != hardRecord || (nth > 0 && peer->count(line) >= nth);
            return acknowledge ? kAck : QByteArray("\x15");
        });
    }

    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeTimers> m_timers;
    std::unique_ptr<FakeMicrocontroller> m_peer;
    // Set only by start; tests call m_link only after start.
    std::unique_ptr<PICCommunication> m_link;
};

// Runs without a GUI but with a core event loop, which the QTRY macros spin while they wait.
QTEST_GUILESS_MAIN(TestPICFirmware)
#include "tst_picfirmware.moc"
