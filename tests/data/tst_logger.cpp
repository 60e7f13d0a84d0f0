#include "data/LogBudget.h"
#include "data/Logger.h"
#include "tests/support/BytesWritten.h"
#include "tests/support/Fakes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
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
         const char *function = "void f()", const char *category = "default")
{
    const QMessageLogContext context(file, line, function, category);
    ZelvoInternalLog(type, context, message);
}

// Logs message as from site: "file:line", a call site of ours; "category@file:line", one
// in a category of ours; or a category alone, as Qt's own messages come.
void logFrom(const QByteArray &site, QtMsgType type, const QString &message)
{
    const qsizetype at = site.indexOf('@');
    const QByteArray category = at < 0 ? QByteArray("default") : site.left(at);
    const QByteArray place = site.mid(at + 1);
    const qsizetype colon = place.lastIndexOf(':');
    if (colon < 0) {
        const QMessageLogContext context(nullptr, 0, nullptr, place.constData());
        ZelvoInternalLog(type, context, message);
        return;
    }
    const QByteArray file = place.left(colon);
    log(type, message, file.constData(), place.mid(colon + 1).toInt(), "void f()",
        category.constData());
}

ZELVO_INPUT_LOGGING_CATEGORY(lcTestInput, "zelvo.test.input")

// Counts how often a line carrying it is formatted.
struct Formatted
{
    int *count;
};
QDebug operator<<(QDebug debug, const Formatted &formatted)
{
    ++*formatted.count;
    return debug << "formatted";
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

// How the flash refuses a write.
enum Refusal { Full, RoomForPart, ReadOnly };

const QString kDated = kFolder + QStringLiteral("event_log_2024_05_01.log");
const QByteArray kEarlierRun = "00:00:00 - Info: an earlier run of the day\n";

QByteArray infoLine(const QByteArray &message)
{
    return "00:00:00 - Info: " + message + '\n';
}

// Numbered lines of what, about bytes long in all.
QByteArray infoLines(const QByteArray &what, qint64 bytes)
{
    QByteArray lines;
    lines.reserve(bytes + 64);
    for (int i = 0; lines.size() < bytes; ++i)
        lines += infoLine(what + ' ' + QByteArray::number(i));
    return lines;
}

const QString kNote = kFolder + QStringLiteral("temp.log.move");

// Where a move is ended: once a step is done, before the next.
enum MoveStep { NoteSaved, TemporaryLogRemoved, NoteRemoved };
// How: the program killed, or the note's removal refused.
enum MoveEnding { Killed, RefusedUntilALaterLine, RefusedUntilTheNextStart, RefusedForGood };

// The exit code of a child that ended where its test wanted it ended, and of one that ran
// through.
constexpr int kEndedThere = 41;
constexpr int kRanThrough = 42;

// Runs work in a child process, as a program that a power cut or a kill ends in the middle
// of it, and answers how the child ended.
int endedChild(const std::function<void()> &work)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        prctl(PR_SET_DUMPABLE, 0);
        work();
        _exit(kRanThrough);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

// A disk whose folder syncs act once the disk stands as reached() says: a step of a move
// has been done, and the sync orders it before the next. Syncs of the whole disk cost
// nothing, as the fixture's do.
class SyncAtStep final : public DiskSync
{
public:
    SyncAtStep(std::function<bool()> reached, std::function<void()> act)
        : m_previous(&DiskSync::current())
        , m_reached(std::move(reached))
        , m_act(std::move(act))
    {
        DiskSync::install(this);
    }
    ~SyncAtStep() override { DiskSync::install(m_previous); }
    void syncAll() override { }
    bool syncFolder(const QString &folder) override
    {
        const bool synced = DiskSync::syncFolder(folder);
        if (!acted && m_reached()) {
            acted = true;
            m_act();
        }
        return synced;
    }
    bool acted = false;

private:
    DiskSync *const m_previous;
    const std::function<bool()> m_reached;
    const std::function<void()> m_act;
};

// Sets the clock in a child process that a power cut ends in the copy of the temporary log,
// once the logs it writes hold bytes: the file-size limit's signal ends it. False when the
// move ran through or ended otherwise.
bool moveKilledOnceTheLogsHold(rlim_t bytes)
{
    const int status = endedChild([bytes] {
        const rlimit limit { bytes, bytes };
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        SetTimeValid(true);
    });
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Empty when log holds just the expected lines, else where the two part: the first line
// that differs, and how many lines each holds.
QString linesDiffer(const QByteArray &log, const QByteArray &expected)
{
    if (log == expected)
        return {};
    const QList<QByteArray> got = log.split('\n');
    const QList<QByteArray> wanted = expected.split('\n');
    qsizetype same = 0;
    while (same < got.size() && same < wanted.size() && got.at(same) == wanted.at(same))
        ++same;
    return QStringLiteral("%1 lines where %2 belong; line %3 is \"%4\" instead of \"%5\"")
        .arg(log.count('\n'))
        .arg(expected.count('\n'))
        .arg(same + 1)
        .arg(QString::fromUtf8(got.value(same, "(none)")),
             QString::fromUtf8(wanted.value(same, "(none)")));
}

#define COMPARE_LINES(log, expected)                                                               \
    do {                                                                                           \
        const QString why = linesDiffer((log), (expected));                                        \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                  \
    } while (false)

// The files left in the event-log folder, hidden ones too.
QStringList filesInTheLogFolder(const TempHome &home)
{
    return QDir(home.file(kFolder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The temporary log that a refused move keeps: more than the free end of the dated log's
// last block, which a full disk still takes; with room for part of it, more than the small
// disk has left beside the ballast.
QByteArray temporaryLogToMove(Refusal refusal)
{
    QByteArray lines;
    for (int i = 0; lines.size() < (refusal == RoomForPart ? 150 * 1024 : 6 * 1024); ++i)
        lines += infoLine("before the clock " + QByteArray::number(i));
    return lines;
}

// A small disk over the home, with what the home holds, that refuses the move of the
// temporary log until giveRoom().
class DiskRefusingTheMove
{
public:
    DiskRefusingTheMove(const TempHome &home, Refusal refusal)
        : m_home(home)
        , m_refusal(refusal)
        , m_disk(home.path())
    {
    }
    [[nodiscard]] QString failure() const { return m_disk.failure(); }
    [[nodiscard]] bool refuse()
    {
        switch (m_refusal) {
        case Full:
            return m_disk.fill();
        case RoomForPart:
            return m_home.write(kBallast, QByteArray(250 * 1024, 'b'));
        case ReadOnly:
            return m_disk.makeReadOnly();
        }
        return false;
    }
    [[nodiscard]] bool giveRoom()
    {
        const QString ballast = m_home.file(kBallast);
        return m_disk.giveRoom() && (!QFile::exists(ballast) || QFile::remove(ballast));
    }

private:
    static inline const QString kBallast = QStringLiteral("ballast");
    const TempHome &m_home;
    const Refusal m_refusal;
    SmallDisk m_disk;
};

// Many sources at once, each within its own budget, spend the backstop.
void spendTheBackstop()
{
    constexpr int kSources = LogBudget::kBackstopBurst / LogBudget::kSourceBurst + 20;
    for (int i = 0; i < kSources; ++i) {
        for (int n = 0; n < LogBudget::kSourceBurst; ++n)
            logFrom("flood.cpp:" + QByteArray::number(i), QtWarningMsg,
                    QStringLiteral("flood %1 %2").arg(i).arg(n));
    }
}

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

    // A move that the flash refuses, wholly or part of the way, keeps the temporary log and
    // takes back what reached the dated log, so that the next start moves every line once.
    void refusedMoveKeepsTheTemporaryLog_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("full") << int(Full);
        QTest::newRow("room for part of it") << int(RoomForPart);
        QTest::newRow("read-only") << int(ReadOnly);
    }
    void refusedMoveKeepsTheTemporaryLog()
    {
        QFETCH(int, refusal);
        QVERIFY(m_home->write(kDated, kEarlierRun));
        const QByteArray lines = temporaryLogToMove(Refusal(refusal));
        QVERIFY(m_home->write(kTemp, lines));
        DiskRefusingTheMove disk(*m_home, Refusal(refusal));
        SKIP_WITHOUT_SMALL_DISK(disk.failure());
        QVERIFY(disk.refuse());

        SetTimeValid(true);
        QCOMPARE(m_home->read(kTemp), lines);
        QCOMPARE(m_home->read(kDated), kEarlierRun);

        // The next start, with room on the disk.
        QVERIFY(disk.giveRoom());
        ResetLogWriter();
        SetTimeValid(true);
        QVERIFY(!QFile::exists(m_home->file(kTemp)));
        QCOMPARE(m_home->read(kDated), kEarlierRun + lines);
    }

    // The lines that a refused move keeps in the temporary log stand in the dated log before
    // every line logged after them: while the move is refused, once there is room again (in
    // this run, or at the next start), and at the next start. No empty dated log is left.
    void refusedMoveKeepsTheLinesInTimeOrder_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("datedLogExists");
        QTest::addColumn<bool>("roomInThisRun");
        const QList<QPair<const char *, Refusal>> refusals { { "full", Full },
                                                             { "room for part of it", RoomForPart },
                                                             { "read-only", ReadOnly } };
        for (const auto &[name, refusal] : refusals) {
            for (const bool exists : { false, true }) {
                // Read-only, nothing logged while refused can stand anywhere: room at the
                // next start is the move the other test shows.
                for (const bool roomInThisRun : { true, false }) {
                    if (refusal == ReadOnly && !roomInThisRun)
                        continue;
                    QTest::addRow("%s, dated log %s, room %s", name, exists ? "present" : "absent",
                                  roomInThisRun ? "in this run" : "at the next start")
                        << int(refusal) << exists << roomInThisRun;
                }
            }
        }
    }
    void refusedMoveKeepsTheLinesInTimeOrder()
    {
        QFETCH(int, refusal);
        QFETCH(bool, datedLogExists);
        QFETCH(bool, roomInThisRun);
        QByteArray expected = datedLogExists ? kEarlierRun : QByteArray();
        if (datedLogExists)
            QVERIFY(m_home->write(kDated, kEarlierRun));
        const QByteArray kept = temporaryLogToMove(Refusal(refusal));
        QVERIFY(m_home->write(kTemp, kept));
        expected += kept;
        DiskRefusingTheMove disk(*m_home, Refusal(refusal));
        SKIP_WITHOUT_SMALL_DISK(disk.failure());
        QVERIFY(disk.refuse());
        // The next move appends the temporary log to the dated one: the two in this order
        // are the lines in the order that the dated log will hold them.
        const auto bothLogs = [&] { return m_home->read(kDated) + m_home->read(kTemp); };
        const auto logged = [&](const QByteArray &message) {
            log(QtInfoMsg, QString::fromUtf8(message));
            expected += infoLine(message);
        };

        SetTimeValid(true);
        QVERIFY2(!QFile::exists(m_home->file(kDated)) || !m_home->read(kDated).isEmpty(),
                 "the refused move left an empty dated log");
        QCOMPARE(bothLogs(), expected);
        if (!datedLogExists && refusal != ReadOnly)
            QVERIFY2(!QFile::exists(m_home->file(kTemp)), "a full disk refused a rename");
        if (refusal != ReadOnly) {
            // The free ends of the files' last blocks take a short line.
            logged("while the move is refused");
            QCOMPARE(bothLogs(), expected);
        }

        QVERIFY(disk.giveRoom());
        if (roomInThisRun) {
            logged("once there is room");
            QVERIFY2(!QFile::exists(m_home->file(kTemp)), "the kept lines did not move");
            QCOMPARE(m_home->read(kDated), expected);
        }

        ResetLogWriter();
        logged("early in the next start");
        QCOMPARE(bothLogs(), expected);
        SetTimeValid(true);
        logged("later in the next start");
        QVERIFY(!QFile::exists(m_home->file(kTemp)));
        QCOMPARE(m_home->read(kDated), expected);
    }

    // A temporary log that cannot be renamed (here: one that only grows) is copied; a copy
    // that the disk refuses, before its first byte or part of the way, leaves no dated log.
    void refusedCopyLeavesNoDatedLog_data()
    {
        QTest::addColumn<bool>("partOfTheWay"); // else the disk is full
        QTest::newRow("full disk") << false;
        QTest::newRow("refused part of the way") << true;
    }
    void refusedCopyLeavesNoDatedLog()
    {
        QFETCH(bool, partOfTheWay);
        const QByteArray lines = temporaryLogToMove(Full);
        QVERIFY(m_home->write(kTemp, lines));
        SmallDisk disk(m_home->path());
        SKIP_WITHOUT_SMALL_DISK(disk.makeAppendOnly(kTemp));
        std::optional<FileSizeLimit> limit;
        if (partOfTheWay)
            limit.emplace(rlim_t(lines.size() / 2));
        else
            QVERIFY(disk.fill());

        SetTimeValid(true);
        QVERIFY2(!QFile::exists(m_home->file(kDated)), "the refused copy left a dated log");
        QCOMPARE(m_home->read(kTemp), lines);
    }

    // While the move is refused, a line costs the disk the line and no more: neither a line
    // nor a repeat copies the temporary log into what room the disk has left, only to take
    // it back. Once there is room, the next line moves the kept lines first.
    void refusedMoveCostsALineNoMoreThanTheLine()
    {
        QVERIFY(m_home->write(kDated, kEarlierRun));
        const QByteArray kept = temporaryLogToMove(RoomForPart);
        QVERIFY(m_home->write(kTemp, kept));
        DiskRefusingTheMove disk(*m_home, RoomForPart);
        SKIP_WITHOUT_SMALL_DISK(disk.failure());
        QVERIFY(disk.refuse());
        const qint64 writtenBefore = bytesWrittenByThisThread();
        if (writtenBefore < 0)
            QSKIP("this kernel counts no bytes written per thread (/proc/thread-self/io)");

        SetTimeValid(true);
        QByteArray lines;
        for (int i = 0; i < 100; ++i) {
            // Each line twice: the second is a repeat, which writes nothing.
            const QByteArray message = "request " + QByteArray::number(i / 2);
            log(QtInfoMsg, QString::fromUtf8(message));
            if (i % 2 == 0)
                lines += infoLine(message);
        }
        const qint64 written = bytesWrittenByThisThread() - writtenBefore;
        // The try when the clock was set wrote at most the kept lines before it was refused.
        QVERIFY2(written <= lines.size() + kept.size(),
                 qPrintable(QStringLiteral("%1 bytes written for %2 bytes of lines and one try "
                                           "of %3 bytes")
                                .arg(written)
                                .arg(lines.size())
                                .arg(kept.size())));
        QCOMPARE(m_home->read(kDated) + m_home->read(kTemp), kEarlierRun + kept + lines);

        QVERIFY(disk.giveRoom());
        log(QtInfoMsg, QStringLiteral("once there is room"));
        QVERIFY2(!QFile::exists(m_home->file(kTemp)), "the kept lines did not move");
        QCOMPARE(m_home->read(kDated), kEarlierRun + kept + lines + infoLine("once there is room"));
    }

    // A move that ends half-way, part of the temporary log in the dated log and the
    // temporary log whole, is finished by the next try: every line stands in the dated log
    // once, in order. With a megabyte of the day and 8 MB of lines from before the clock,
    // both fit under the cap; a second copy of the part would pass it, and the next line
    // would cut the dated log back to its first megabyte.
    void moveCutHalfWayIsFinished_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<bool>("nextStart"); // else finished in the same run
        QTest::newRow("killed in the copy") << "killed" << true;
        // A power cut can keep a file's size but not its last blocks, which read as zeros.
        QTest::newRow("killed in the copy, its last blocks lost") << "blocks lost" << true;
        QTest::newRow("take-back refused, finished in the same run")
            << "take-back refused" << false;
        QTest::newRow("take-back refused, finished at the next start")
            << "take-back refused" << true;
    }
    void moveCutHalfWayIsFinished()
    {
        QFETCH(QString, cut);
        QFETCH(bool, nextStart);
        const bool killed = cut != QLatin1String("take-back refused");
        std::optional<SmallDisk> disk;
        if (!killed) {
            // Made first, so that the logs are written onto it.
            disk.emplace(m_home->path(), 32 * 1024 * 1024);
            SKIP_WITHOUT_SMALL_DISK(disk->failure());
        }
        // Long lines, as a busy start logs them. Together the logs come near the cap, so
        // that a copy made again, even from half-way, would pass it; the temporary log stays
        // small, as the copy takes it a line at a time.
        const QByteArray longLine = ", dropped a frame (network/FastnetHandler.cpp:225, void "
                                    "FastnetHandler::HandleMessage(const QByteArray &)) at";
        const QByteArray earlier = infoLines("an earlier run" + longLine, 9100 * 1000);
        const QByteArray kept = infoLines("before the clock" + longLine, 800 * 1000);
        QVERIFY(earlier.size() + kept.size() + 64 <= kLogSizeLimit);
        QVERIFY(earlier.size() + kept.size() * 3 / 2 > kLogSizeLimit);
        QVERIFY(m_home->write(kDated, earlier));
        QVERIFY(m_home->write(kTemp, kept));
        // The copy ends half-way through the temporary log.
        const rlim_t halfWay = rlim_t(earlier.size() + kept.size() / 2);
        if (killed) {
            QVERIFY2(moveKilledOnceTheLogsHold(halfWay), "the move was not ended in the copy");
        } else {
            // The dated log only grows: the disk refuses to cut it back.
            SKIP_WITHOUT_SMALL_DISK(disk->makeAppendOnly(kDated));
            const FileSizeLimit limit(halfWay);
            SetTimeValid(true);
        }
        QCOMPARE(QFileInfo(m_home->file(kDated)).size(), qint64(halfWay));
        QCOMPARE(m_home->read(kTemp), kept);
        if (cut == QLatin1String("blocks lost")) {
            QFile dated(m_home->file(kDated));
            QVERIFY(dated.open(QIODevice::ReadWrite));
            QVERIFY(dated.seek(qint64(halfWay) - 8192));
            QCOMPARE(dated.write(QByteArray(8192, '\0')), qint64(8192));
        }

        if (nextStart) {
            ResetLogWriter();
            SetTimeValid(true);
        } else {
            m_clock->advance(60 * 1000);
        }
        log(QtInfoMsg, QStringLiteral("after the move"));
        const QByteArray dated = m_home->read(kDated);
        const QByteArray expected = earlier + kept
            + (nextStart ? infoLine("after the move") : "00:01:00 - Info: after the move\n");
        QVERIFY2(dated.size() <= kLogSizeLimit, "the dated log passed the cap");
        QVERIFY2(dated == expected,
                 qPrintable(QStringLiteral("%1 bytes instead of %2; the first kept line stands "
                                           "%3 times")
                                .arg(dated.size())
                                .arg(expected.size())
                                .arg(dated.count(infoLine("before the clock" + longLine + " 0")))));
        QCOMPARE(filesInTheLogFolder(*m_home), QStringList { QFileInfo(kDated).fileName() });
    }

    // A move ended between two of its steps, by a kill or by a disk that would not remove
    // its note, keeps every line once and in order, and the next start's lines from before
    // the clock go behind them: no note acts on a temporary log it was not made for. The
    // note of an ended move goes before a new temporary log takes a line; while the disk
    // refuses, lines go on into the dated log, and a new start's lines from before the clock
    // go to the fallback log.
    void moveEndedBetweenItsStepsKeepsEveryLine_data()
    {
        QTest::addColumn<int>("step"); // what the move has done when it is ended
        QTest::addColumn<int>("ending");
        QTest::newRow("killed once its note is saved") << int(NoteSaved) << int(Killed);
        QTest::newRow("killed once temp.log is removed, before its note")
            << int(TemporaryLogRemoved) << int(Killed);
        QTest::newRow("killed once its note is removed") << int(NoteRemoved) << int(Killed);
        QTest::newRow("note's removal refused until a later line")
            << int(TemporaryLogRemoved) << int(RefusedUntilALaterLine);
        QTest::newRow("note's removal refused until the next start")
            << int(TemporaryLogRemoved) << int(RefusedUntilTheNextStart);
        QTest::newRow("note's removal refused in the next start too")
            << int(TemporaryLogRemoved) << int(RefusedForGood);
    }
    void moveEndedBetweenItsStepsKeepsEveryLine()
    {
        QFETCH(int, step);
        QFETCH(int, ending);
        const bool killed = ending == Killed;
        std::optional<SmallDisk> disk;
        if (!killed) {
            disk.emplace(m_home->path());
            SKIP_WITHOUT_SMALL_DISK(disk->failure());
        }
        const QByteArray earlier = infoLines("an earlier run of the day", 16 * 1024);
        const QByteArray kept = infoLines("before the clock", 16 * 1024);
        QVERIFY(m_home->write(kDated, earlier));
        QVERIFY(m_home->write(kTemp, kept));
        const auto exists = [&](const QString &file) { return QFile::exists(m_home->file(file)); };
        const std::function<bool()> reached = [&, step] {
            switch (step) {
            case NoteSaved:
                return exists(kNote) && exists(kTemp) && m_home->read(kDated) == earlier;
            case TemporaryLogRemoved:
                return exists(kNote) && !exists(kTemp);
            default:
                return !exists(kNote) && !exists(kTemp);
            }
        };
        const auto logged = [](const QByteArray &message) {
            log(QtInfoMsg, QString::fromUtf8(message));
            return infoLine(message);
        };
        QByteArray expected = earlier + kept;

        if (killed) {
            const int status = endedChild([&] {
                const SyncAtStep end(reached, [] { _exit(kEndedThere); });
                SetTimeValid(true);
            });
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == kEndedThere,
                     "the move was not ended at its step");
        } else {
            QString refusal = QStringLiteral("the move never reached the step");
            {
                const SyncAtStep refuse(reached, [&] { refusal = disk->makeAppendOnly(kNote); });
                SetTimeValid(true);
            }
            SKIP_WITHOUT_SMALL_DISK(refusal);
            QVERIFY2(exists(kNote), "the disk removed the note");
            for (int i = 0; i < 3; ++i)
                expected += logged("after the move " + QByteArray::number(i));
            COMPARE_LINES(m_home->read(kDated), expected);
            if (ending != RefusedForGood)
                QCOMPARE(disk->allowCutting(kNote), QString());
            if (ending == RefusedUntilALaterLine) {
                expected += logged("once the disk removes it");
                QVERIFY2(!exists(kNote), "the note's removal was not tried again before a line");
                COMPARE_LINES(m_home->read(kDated), expected);
            }
        }

        ResetLogWriter();
        QByteArray early;
        for (int i = 0; i < 3; ++i)
            early += logged("early in the next start " + QByteArray::number(i));
        SetTimeValid(true);
        const QByteArray later = logged("later in the next start");
        if (ending == RefusedForGood) {
            COMPARE_LINES(m_home->read(kDated), expected + later);
            COMPARE_LINES(m_home->read(QStringLiteral("internal.log")), early);
            QVERIFY2(!exists(kTemp), "a temporary log was made beside the note");
        } else {
            COMPARE_LINES(m_home->read(kDated), expected + early + later);
            QCOMPARE(filesInTheLogFolder(*m_home), QStringList { QFileInfo(kDated).fileName() });
        }
    }

    // A power cut may shorten the dated log below where a cut copy began, to the middle of a
    // line or to a line's end: the moved lines begin on a line of their own, and stand there
    // once.
    void copyIntoALogCutBelowItsStartBeginsOnALineOfItsOwn_data()
    {
        QTest::addColumn<bool>("midLine");
        QTest::newRow("cut in the middle of a line") << true;
        QTest::newRow("cut at the end of a line") << false;
    }
    void copyIntoALogCutBelowItsStartBeginsOnALineOfItsOwn()
    {
        QFETCH(bool, midLine);
        const QByteArray earlier = infoLines("an earlier run of the day", 16 * 1024);
        const QByteArray kept = infoLines("before the clock", 16 * 1024);
        QVERIFY(m_home->write(kDated, earlier));
        QVERIFY(m_home->write(kTemp, kept));
        QVERIFY2(moveKilledOnceTheLogsHold(rlim_t(earlier.size() + kept.size() / 2)),
                 "the move was not ended in the copy");
        QVERIFY2(QFile::exists(m_home->file(kNote)), "the cut copy left no note");
        // The power cut took what the copy wrote and the end of the earlier lines.
        const qsizetype lastLine = earlier.lastIndexOf('\n', earlier.size() - 2) + 1;
        const QByteArray left = earlier.left(midLine ? lastLine + 10 : lastLine);
        QVERIFY(QFile::resize(m_home->file(kDated), left.size()));

        ResetLogWriter();
        SetTimeValid(true);
        log(QtInfoMsg, QStringLiteral("after the move"));
        COMPARE_LINES(m_home->read(kDated),
                      left + (midLine ? "\n" : "") + kept + infoLine("after the move"));
        QCOMPARE(filesInTheLogFolder(*m_home), QStringList { QFileInfo(kDated).fileName() });
    }

    // The note of a copy cut half-way by an earlier release, whose third field said whether
    // the dated log ended mid-line, is read as its own: the copy is finished, not made again.
    void noteOfAnEarlierReleaseFinishesItsCopy_data()
    {
        QTest::addColumn<QByteArray>("endedMidLine");
        QTest::newRow("ended on a line's end") << QByteArray("0");
        QTest::newRow("ended mid-line") << QByteArray("1");
    }
    void noteOfAnEarlierReleaseFinishesItsCopy()
    {
        QFETCH(QByteArray, endedMidLine);
        const QByteArray earlier = infoLines("an earlier run of the day", 16 * 1024);
        const QByteArray kept = infoLines("before the clock", 16 * 1024);
        QVERIFY(m_home->write(kDated, earlier + kept.left(kept.size() / 2)));
        QVERIFY(m_home->write(kTemp, kept));
        QVERIFY(m_home->write(kNote,
                              QFileInfo(kDated).fileName().toUtf8() + '\n'
                                  + QByteArray::number(earlier.size()) + '\n' + endedMidLine
                                  + '\n'));
        SetTimeValid(true);
        COMPARE_LINES(m_home->read(kDated), earlier + kept);
        QCOMPARE(filesInTheLogFolder(*m_home), QStringList { QFileInfo(kDated).fileName() });
    }

    // A disk with room that still refuses the copy (an I/O error on worn flash; here a
    // file-size limit) costs a line the line and no more, but for one try of the move a
    // minute. A repeat writes nothing, not even the move once the disk would take it; the
    // next line moves the kept lines first.
    void copyRefusedWithRoomIsTriedOnceAMinute()
    {
        const QByteArray earlier = infoLines("an earlier run of the day", 64 * 1024);
        const QByteArray kept = infoLines("before the clock", 32 * 1024);
        QVERIFY(m_home->write(kDated, earlier));
        QVERIFY(m_home->write(kTemp, kept));
        const qint64 writtenBefore = bytesWrittenByThisThread();
        if (writtenBefore < 0)
            QSKIP("this kernel counts no bytes written per thread (/proc/thread-self/io)");

        constexpr int kLines = 100;
        QByteArray lastMessage;
        {
            // Above the temporary log with every line, below the two logs together.
            const FileSizeLimit limit(rlim_t(earlier.size() + kept.size() / 2));
            SetTimeValid(true);
            QCOMPARE(m_home->read(kDated), earlier);
            for (int i = 0; i < kLines; ++i) {
                m_clock->advance(1000);
                lastMessage = "request " + QByteArray::number(i);
                log(QtInfoMsg, QString::fromUtf8(lastMessage));
            }
        }
        const QByteArray pending = m_home->read(kTemp);
        QVERIFY(pending.startsWith(kept));
        QCOMPARE(pending.count(" - Info: request "), kLines);
        const qint64 lineBytes = pending.size() - kept.size();
        // The try when the clock was set, and one a minute in the 100 s since.
        constexpr int kTries = 2;
        const qint64 written = bytesWrittenByThisThread() - writtenBefore;
        QVERIFY2(written <= lineBytes + kTries * (kept.size() + 4096),
                 qPrintable(QStringLiteral("%1 bytes written for %2 bytes of lines and tries of "
                                           "%3 bytes")
                                .arg(written)
                                .arg(lineBytes)
                                .arg(kept.size())));

        m_clock->advance(60 * 1000);
        const qint64 beforeRepeat = bytesWrittenByThisThread();
        log(QtInfoMsg, QString::fromUtf8(lastMessage));
        QVERIFY2(bytesWrittenByThisThread() == beforeRepeat && QFile::exists(m_home->file(kTemp)),
                 "a repeat tried the move");

        log(QtInfoMsg, QStringLiteral("once the disk takes it"));
        QVERIFY2(!QFile::exists(m_home->file(kTemp)), "the kept lines did not move");
        const QByteArray dated = m_home->read(kDated);
        QVERIFY(dated.startsWith(earlier + pending));
        QVERIFY(dated.mid(earlier.size() + pending.size())
                    .endsWith(" - Info: once the disk takes it\n"));
        QCOMPARE(dated.count('\n'), earlier.count('\n') + pending.count('\n') + 1);
        QCOMPARE(filesInTheLogFolder(*m_home), QStringList { QFileInfo(kDated).fileName() });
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

    // A line that the disk takes only part of (a full disk still fills the free end of a
    // file's last block) is taken back: the log holds whole lines only, and the first line
    // once the disk has room again does not run on from a cut one.
    void lineTheDiskCutsIsTakenBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("event log")
            << kTemp << int(QtInfoMsg) << QByteArray("00:00:00 - Info: room again\n");
        QTest::newRow("critical log") << QStringLiteral("critical.log") << int(QtCriticalMsg)
                                      << QByteArray("===== Unkown day =====\nroom again\n");
    }
    void lineTheDiskCutsIsTakenBack()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(QByteArray, after);
        // 40 bytes free at the end of the file's only block.
        const QByteArray before(4096 - 40, 'o');
        QVERIFY(m_home->write(file, before));
        SmallDisk disk(m_home->path());
        SKIP_WITHOUT_SMALL_DISK(disk.failure());
        QVERIFY(disk.fill());
        const auto added = [&] {
            const QByteArray content = m_home->read(file);
            return content.startsWith(before) ? content.mid(before.size()) : "lost: " + content;
        };

        log(QtMsgType(type), QStringLiteral("a line longer than the forty bytes left"));
        QCOMPARE(added(), QByteArray());

        QVERIFY(disk.giveRoom());
        log(QtMsgType(type), QStringLiteral("room again"));
        QCOMPARE(added(), after);
    }

    // A cut line that cannot be taken back (the file only grows) stays, and the next line
    // written to that file begins with a line feed: the cut part stands as a line of its own
    // and no later line runs on from it.
    void cutLineThatStaysStandsAlone_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        // What the file is offered, of which the full disk takes 40 bytes.
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QByteArray>("after");
        const QByteArray longLine = "a line longer than the forty bytes left";
        QTest::newRow("event log")
            << kTemp << int(QtInfoMsg) << QString::fromUtf8(longLine) << infoLine(longLine)
            << infoLine("room again") + infoLine("and again");
        QTest::newRow("critical log")
            << QStringLiteral("critical.log") << int(QtCriticalMsg) << QString::fromUtf8(longLine)
            << "===== Unkown day =====\n" + longLine + '\n'
            << QByteArray("===== Unkown day =====\nroom again\n"
                          "===== Unkown day =====\nand again\n");
    }
    void cutLineThatStaysStandsAlone()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QByteArray, offered);
        QFETCH(QByteArray, after);
        // 40 bytes free at the end of the file's only block.
        const QByteArray before(4096 - 40, 'o');
        QVERIFY(m_home->write(file, before));
        SmallDisk disk(m_home->path());
        SKIP_WITHOUT_SMALL_DISK(disk.makeAppendOnly(file));
        QVERIFY(disk.fill());
        const auto added = [&] {
            const QByteArray content = m_home->read(file);
            return content.startsWith(before) ? content.mid(before.size()) : "lost: " + content;
        };

        log(QtMsgType(type), message);
        const QByteArray cut = offered.left(40);
        QCOMPARE(added(), cut);

        QVERIFY(disk.giveRoom());
        log(QtMsgType(type), QStringLiteral("room again"));
        log(QtMsgType(type), QStringLiteral("and again"));
        QCOMPARE(added(), cut + '\n' + after);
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

    // While the program runs a call site's lines pass under a budget of its own: a burst
    // lets a flood's first lines through, then a steady allowance; start-up and shut-down
    // are never cut, and steps of the wall clock change nothing. Only a written line syncs
    // the disk.
    void budgetOfOneSource_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("wallClockSteps");
        QTest::addColumn<int>("written");
        const int running = int(LogPhase::Running);
        const int burst = LogBudget::kSourceBurst;
        QTest::newRow("start-up: all kept") << int(LogPhase::StartUp) << 0 << 100 << false << 100;
        QTest::newRow("shut-down: all kept") << int(LogPhase::ShutDown) << 0 << 100 << false << 100;
        QTest::newRow("flood at once: the burst") << running << 0 << 100 << false << burst;
        QTest::newRow("a minute at 10/s: burst and steady rate")
            << running << 100 << 600 << false << burst + 5;
        QTest::newRow("a line every 10 s: none left out")
            << running << 10000 << 100 << false << 100;
        QTest::newRow("wall clock stepping a day back and forth: the burst")
            << running << 0 << 100 << true << burst;
    }
    void budgetOfOneSource()
    {
        QFETCH(int, phase);
        QFETCH(int, intervalMs);
        QFETCH(int, offered);
        QFETCH(bool, wallClockSteps);
        QFETCH(int, written);
        SetLogPhase(LogPhase(phase));
        for (int i = 0; i < offered; ++i) {
            log(QtWarningMsg, QStringLiteral("line %1").arg(i));
            m_clock->advance(intervalMs);
            if (wallClockSteps)
                m_clock->setWall(mayFirst() + (i % 2 ? -1 : 1) * 24 * 3600 * 1000);
        }
        QCOMPARE(m_home->read(kTemp).count("Warning: line "), written);
        QCOMPARE(m_sync->count.load(), written);
    }

    // A busy source never takes another's lines: after 200 lines of one, a line of any
    // other is written at once, a critical one in both logs. Qt's own messages, which
    // carry no file, count by their category.
    void sourcesHaveBudgetsOfTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("an action's confirmation after datagrams")
            << QByteArray("network/FastnetHandler.cpp:225")
            << QByteArray("web/WebRequestHandlerControl.cpp:203") << int(QtInfoMsg)
            << "Successfully reset to default channel titles.";
        QTest::newRow("a warning's start after refused peers")
            << QByteArray("web/WebSocket.cpp:75") << QByteArray("app/Statistics.cpp:262")
            << int(QtCriticalMsg) << "Low voltage warning";
        QTest::newRow("another line of the same file")
            << QByteArray("app/Statistics.cpp:170") << QByteArray("app/Statistics.cpp:262")
            << int(QtCriticalMsg) << "Low voltage warning";
        QTest::newRow("a call site after Qt's own warnings")
            << QByteArray("qt.text.font.db") << QByteArray("web/WebRequestHandlerControl.cpp:81")
            << int(QtInfoMsg) << "Factory reset successful.";
        QTest::newRow("a Qt category after another one")
            << QByteArray("qt.text.font.db") << QByteArray("qt.network.ssl") << int(QtWarningMsg)
            << "QSslSocket: cannot resolve";
    }
    void sourcesHaveBudgetsOfTheirOwn()
    {
        QFETCH(QByteArray, flood);
        QFETCH(QByteArray, site);
        QFETCH(int, type);
        QFETCH(QString, message);
        SetLogPhase(LogPhase::Running);
        for (int i = 0; i < 200; ++i)
            logFrom(flood, QtWarningMsg, QStringLiteral("flood %1").arg(i));
        logFrom(site, QtMsgType(type), message);

        const QByteArray text = m_home->read(kTemp);
        QCOMPARE(text.count("Warning: flood "), LogBudget::kSourceBurst);
        QCOMPARE(text.count(message.toUtf8()), 1);
        QCOMPARE(m_home->read(QStringLiteral("critical.log")).count(message.toUtf8()),
                 type == QtCriticalMsg ? 1 : 0);
    }

    // Many sources at once meet the backstop, a minute of lines and then five a second: a
    // person's hundred actions in half a minute are all kept.
    void backstopOverAllSources_data()
    {
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("spacingMs");
        QTest::addColumn<int>("written");
        QTest::newRow("a person's hundred actions in half a minute: all kept") << 100 << 300 << 100;
        QTest::newRow("400 sources at once: a minute's worth")
            << 400 << 0 << LogBudget::kBackstopBurst;
        QTest::newRow("a source every 50 ms from 0 to 30 s: a minute's worth and five a second")
            << 601 << 50 << LogBudget::kBackstopBurst + 5 * 30;
    }
    void backstopOverAllSources()
    {
        QFETCH(int, sources);
        QFETCH(int, spacingMs);
        QFETCH(int, written);
        SetLogPhase(LogPhase::Running);
        for (int i = 0; i < sources; ++i) {
            logFrom("action.cpp:" + QByteArray::number(i), QtInfoMsg,
                    QStringLiteral("action %1").arg(i));
            m_clock->advance(spacingMs);
        }
        QCOMPARE(m_home->read(kTemp).count("Info: action "), written);
    }

    // Critical lines are spared the backstop; with it spent, other lines wait for its
    // refill of five a second.
    void backstopSparesCriticalLines()
    {
        SetLogPhase(LogPhase::Running);
        spendTheBackstop();
        logFrom("app/Statistics.cpp:262", QtCriticalMsg, QStringLiteral("Low voltage warning"));
        logFrom("web/WebRequestHandlerControl.cpp:203", QtInfoMsg, QStringLiteral("not yet"));
        m_clock->advance(1000);
        for (int i = 0; i < 10; ++i)
            logFrom("later.cpp:" + QByteArray::number(i), QtInfoMsg,
                    QStringLiteral("a second later %1").arg(i));

        const QByteArray text = m_home->read(kTemp);
        QCOMPARE(text.count("Warning: flood "), LogBudget::kBackstopBurst);
        QCOMPARE(text.count("Critical: Low voltage warning"), 1);
        QCOMPARE(m_home->read(QStringLiteral("critical.log")).count("Low voltage warning"), 1);
        QCOMPARE(text.count("not yet"), 0);
        QCOMPARE(text.count("a second later "), 5);
    }

    // The reason of a quit or restart is logged once the shut-down has begun: no flood
    // keeps it out, and the summary of what the flood left out comes before it.
    void quitReasonUnderAFloodIsKept_data()
    {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("flood");
        QTest::newRow("factory reset, after another source's flood")
            << QByteArray("web/WebRequestHandlerControl.cpp:81") << "Factory reset successful."
            << "one source";
        QTest::newRow("restart to finish it, with the backstop spent")
            << QByteArray("data/DataStoreStartup.cpp:228")
            << "Display reset to finish factory reset."
            << "many sources";
        QTest::newRow("firmware installation, its own call site spent")
            << QByteArray("network/ProtocolHandlerDownloads.cpp:100")
            << "Display reset to perform installation of new firmware."
            << "its own site";
    }
    void quitReasonUnderAFloodIsKept()
    {
        QFETCH(QByteArray, site);
        QFETCH(QString, reason);
        QFETCH(QString, flood);
        SetLogPhase(LogPhase::Running);
        if (flood == "many sources") {
            spendTheBackstop();
        } else {
            for (int i = 0; i < 200; ++i)
                logFrom(flood == "one source" ? QByteArray("flood.cpp:1") : site, QtWarningMsg,
                        QStringLiteral("flood %1").arg(i));
        }
        m_clock->advance(1000);
        SetLogPhase(LogPhase::ShutDown);
        logFrom(site, QtInfoMsg, reason);

        const QList<QByteArray> lines = m_home->read(kTemp).split('\n');
        QVERIFY(lines.size() >= 3);
        QVERIFY2(lines.at(lines.size() - 3).contains("lines left out of the log"),
                 lines.at(lines.size() - 3).constData());
        QCOMPARE(lines.at(lines.size() - 2), "00:00:01 - Info: " + reason.toUtf8());
    }

    // A flood of critical lines from one call site: the event log takes its budget, the
    // critical log every new message once (it costs no sync); repeats cost nothing.
    void budgetCoversCriticalsAndIgnoresRepeats()
    {
        SetLogPhase(LogPhase::Running);
        constexpr int kOffered = 40;
        for (int i = 0; i < kOffered; ++i) {
            log(QtCriticalMsg, QStringLiteral("critical %1").arg(i));
            log(QtCriticalMsg, QStringLiteral("critical %1").arg(i)); // a repeat
        }
        QCOMPARE(m_home->read(kTemp).count("Critical: critical "), LogBudget::kSourceBurst);
        QCOMPARE(m_home->read(QStringLiteral("critical.log")).count("critical "), kOffered);
        QCOMPARE(m_sync->count.load(), LogBudget::kSourceBurst);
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
        for (int i = 0; i < LogBudget::kSourceBurst + 7; ++i)
            log(QtWarningMsg, QStringLiteral("flood %1").arg(i));
        m_clock->advance(LogBudget::kReportPeriodMs - 1000);
        log(QtInfoMsg, QStringLiteral("not yet"), "other.cpp");
        QVERIFY(!m_home->read(kTemp).contains("left out"));

        m_clock->advance(1000);
        if (shutDown)
            SetLogPhase(LogPhase::ShutDown);
        log(QtInfoMsg, QStringLiteral("after"), "other.cpp");
        const QByteArray text = m_home->read(kTemp);
        QCOMPARE(text.count("left out"), 1);
        QVERIFY2(text.endsWith(
                     "Warning: 7 lines left out of the log in the last 60 s, all from src.cpp:7.\n"
                     "00:01:00 - Info: after\n"),
                 text.right(200).constData());
    }

    // The summary names the span in which its lines were left out: from the first of them
    // to the summary, in whole seconds, at least one.
    void summaryNamesItsSpan_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("shutDown");
        QTest::addColumn<QString>("span");
        QTest::newRow("due a minute later") << 60000 << false << "60 s";
        QTest::newRow("the next line 75 s later") << 75000 << false << "75 s";
        QTest::newRow("shut down 22 s later") << 22000 << true << "22 s";
        QTest::newRow("shut down 21.4 s later") << 21400 << true << "22 s";
        QTest::newRow("shut down at once") << 0 << true << "1 s";
    }
    void summaryNamesItsSpan()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, shutDown);
        QFETCH(QString, span);
        SetLogPhase(LogPhase::Running);
        for (int i = 0; i <= LogBudget::kSourceBurst; ++i)
            log(QtWarningMsg, QStringLiteral("flood %1").arg(i));
        m_clock->advance(afterMs);
        if (shutDown)
            SetLogPhase(LogPhase::ShutDown);
        else
            log(QtInfoMsg, QStringLiteral("after"), "other.cpp");
        const QByteArray summary
            = "1 lines left out of the log in the last " + span.toUtf8() + ", all from src.cpp:7.";
        QVERIFY2(m_home->read(kTemp).contains(summary), m_home->read(kTemp).right(200).constData());
    }

    // The summary names the sources that lost most, the worst first.
    void summaryNamesTheSources_data()
    {
        QTest::addColumn<QByteArrayList>("sites");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one source")
            << QByteArrayList { "network/FastnetHandler.cpp:225" } << QList<int> { 12 }
            << "7 lines left out of the log in the last 60 s, all from "
               "network/FastnetHandler.cpp:225.";
        QTest::newRow("Qt's own messages without a category")
            << QByteArrayList { "default" } << QList<int> { 8 }
            << "3 lines left out of the log in the last 60 s, all from Qt (default category).";
        QTest::newRow("the worst three of four")
            << QByteArrayList { "web/WebSocket.cpp:75", "qt.text.font.db",
                                "network/FastnetHandler.cpp:225", "menu/Rows.cpp:40" }
            << QList<int> { 27, 8, 6, 7 }
            << "28 lines left out of the log in the last 60 s, most from web/WebSocket.cpp:75 "
               "(22), qt.text.font.db (3), menu/Rows.cpp:40 (2).";
    }
    void summaryNamesTheSources()
    {
        QFETCH(QByteArrayList, sites);
        QFETCH(QList<int>, offered);
        QFETCH(QString, summary);
        SetLogPhase(LogPhase::Running);
        for (int s = 0; s < sites.size(); ++s) {
            for (int i = 0; i < offered.at(s); ++i)
                logFrom(sites.at(s), QtWarningMsg, QStringLiteral("line %1 of %2").arg(i).arg(s));
        }
        m_clock->advance(LogBudget::kReportPeriodMs);
        SetLogPhase(LogPhase::ShutDown);
        QVERIFY2(m_home->read(kTemp).endsWith(" - Warning: " + summary.toUtf8() + '\n'),
                 m_home->read(kTemp).right(200).constData());
    }

    // However many sources come (call sites, Qt categories), what the budget keeps of them is
    // bounded: once its table is full of busy sources, new ones share one budget, named
    // "other sources" in the summary; sources idle again make room.
    void tableOfSourcesIsBounded()
    {
        SetLogPhase(LogPhase::Running);
        // Critical lines, so that the backstop stays out of the way.
        for (int i = 0; i < LogBudget::kMaxSources; ++i) {
            for (int n = 0; n <= LogBudget::kSourceBurst; ++n)
                logFrom("qt.busy." + QByteArray::number(i), QtCriticalMsg,
                        QStringLiteral("busy %1 %2").arg(i).arg(n));
        }
        for (int i = 0; i < 100; ++i)
            logFrom("qt.new." + QByteArray::number(i), QtWarningMsg,
                    QStringLiteral("new %1").arg(i));
        QCOMPARE(m_home->read(kTemp).count("Warning: new "), LogBudget::kSourceBurst);

        SetLogPhase(LogPhase::ShutDown);
        QVERIFY2(m_home->read(kTemp).contains("most from other sources (95), "),
                 m_home->read(kTemp).right(200).constData());

        // Reported and with full budgets again, the busy ones make room: two new sources
        // have a burst each.
        SetLogPhase(LogPhase::Running);
        m_clock->advance(LogBudget::kSourceBurst * LogBudget::kSourceIntervalMs);
        for (int i = 0; i < 2 * LogBudget::kSourceBurst; ++i)
            logFrom("qt.fresh." + QByteArray::number(i % 2), QtWarningMsg,
                    QStringLiteral("fresh %1").arg(i));
        QCOMPARE(m_home->read(kTemp).count("Warning: fresh "), 2 * LogBudget::kSourceBurst);
    }

    // The checks of one input log in its category: whatever their call sites, they share
    // one source's budget, named by the category, and every other source keeps its own.
    void linesOfOneInputAreOneSource()
    {
        SetLogPhase(LogPhase::Running);
        const QByteArrayList checks { "network/FastnetHandler.cpp:216",
                                      "network/FastnetHandler.cpp:225",
                                      "network/FastnetHandler.cpp:253",
                                      "network/ProtocolHandlerDownloads.cpp:64" };
        constexpr int kOffered = 40;
        for (int i = 0; i < kOffered; ++i)
            logFrom("zelvo.network.datagrams@" + checks.at(i % checks.size()), QtInfoMsg,
                    QStringLiteral("check %1").arg(i));
        logFrom("network/FastnetHandler.cpp:300", QtInfoMsg, QStringLiteral("another source"));
        m_clock->advance(LogBudget::kReportPeriodMs);
        SetLogPhase(LogPhase::ShutDown);

        const QByteArray text = m_home->read(kTemp);
        QCOMPARE(text.count("Info: check "), LogBudget::kSourceBurst);
        QCOMPARE(text.count("Info: another source"), 1);
        QVERIFY2(text.contains(QByteArray::number(kOffered - LogBudget::kSourceBurst)
                               + " lines left out of the log in the last 60 s, all from "
                                 "zelvo.network.datagrams."),
                 text.right(200).constData());
    }

    // An input's line that the budget would leave out is never formatted, yet counted as
    // left out; the category changes nothing in a line that is written.
    void lineLeftOutIsNotFormatted_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("written");
        QTest::newRow("about nothing: the input's burst") << QString() << LogBudget::kSourceBurst;
        QTest::newRow("about a peer: once a minute") << QStringLiteral("10.0.0.1") << 1;
    }
    void lineLeftOutIsNotFormatted()
    {
        QFETCH(QString, key);
        QFETCH(int, written);
        const QtMessageHandler previous = qInstallMessageHandler(ZelvoInternalLog);
        SetLogPhase(LogPhase::Running);
        constexpr int kOffered = 20;
        int formatted = 0;
        int receiptsWritten = 0;
        for (int i = 0; i < kOffered; ++i) {
            std::optional<LogKey> about;
            if (!key.isEmpty())
                about.emplace(key);
            const LogReceipt receipt;
            qCWarning(lcTestInput) << "line" << i << Formatted { &formatted };
            receiptsWritten += receipt.written() ? 1 : 0;
        }
        m_clock->advance(LogBudget::kReportPeriodMs);
        SetLogPhase(LogPhase::ShutDown);
        qInstallMessageHandler(previous);

        QCOMPARE(formatted, written);
        QCOMPARE(receiptsWritten, written);
        const QByteArray text = m_home->read(kTemp);
        QVERIFY2(text.startsWith("00:00:00 - Warning: line 0 formatted\n"), text.constData());
        QCOMPARE(text.count("Warning: line "), written);
        QVERIFY2(text.contains(QByteArray::number(kOffered - written)
                               + " lines left out of the log in the last 60 s, all from "
                                 "zelvo.test.input."),
                 text.right(200).constData());
    }

    // A line about a key (a refused peer's address) is written once a minute per key, and
    // within its call site's budget, so that many keys cannot flood either.
    void keyedLines()
    {
        SetLogPhase(LogPhase::Running);
        const auto refused = [](const QString &peer) {
            const LogKey aboutPeer(peer);
            logFrom("web/WebSocket.cpp:75", QtWarningMsg,
                    QStringLiteral("Refused connection from ") + peer);
        };
        const auto written = [&] { return m_home->read(kTemp).count("Refused connection from"); };
        for (const char *peer : { "10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.2" })
            refused(QString::fromLatin1(peer));
        QCOMPARE(written(), 2);
        m_clock->advance(LogBudget::kKeyPeriodMs);
        refused(QStringLiteral("10.0.0.1"));
        QCOMPARE(written(), 3);

        m_clock->advance(LogBudget::kKeyPeriodMs);
        for (int i = 0; i < 200; ++i)
            refused(QStringLiteral("10.1.0.%1").arg(i));
        QCOMPARE(written(), 3 + LogBudget::kSourceBurst);
    }

    // A receipt tells whether the lines logged while it lived reached the log; a repeat of
    // the last line stands in the log already.
    void receiptTellsWhetherTheLineWasWritten()
    {
        SetLogPhase(LogPhase::Running);
        QList<bool> written;
        for (int i = 0; i <= LogBudget::kSourceBurst; ++i) {
            const LogReceipt receipt;
            log(QtWarningMsg, QStringLiteral("line %1").arg(i));
            written << receipt.written();
        }
        QList<bool> expected(LogBudget::kSourceBurst, true);
        expected << false;
        QCOMPARE(written, expected);

        const LogReceipt outer;
        {
            const LogReceipt repeat;
            log(QtWarningMsg, QStringLiteral("line %1").arg(LogBudget::kSourceBurst - 1));
            QVERIFY(repeat.written());
        }
        QVERIFY(outer.written());
        log(QtWarningMsg, QStringLiteral("one more"));
        QVERIFY(!outer.written());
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
