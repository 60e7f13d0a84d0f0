// The event log while the move of the temporary log into the dated log is refused, with an
// 8 MB temporary log: what one written line costs the disk (bytes handed to write(2)) and the
// thread (CPU), for a new line and for a repeat, which writes nothing. Refused for room: a
// dated log of today and 3 or 7 MB left on the log's disk (a tmpfs of the benchmark's own;
// the argument, in MB; needs root, for the small disk's mount namespace). Refused with room:
// a 1 MB dated log and a disk that refuses writes past 8.5 MB of a file (a file-size limit
// standing in for an I/O error of worn flash). The disk sync after each line is left out
// (BenchHome): it costs the same with or without the move pending. A line before the clock,
// with no move pending, for comparison.

#include "bench/BenchHome.h"
#include "data/Logger.h"
#include "tests/support/BytesWritten.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SmallDisk.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <optional>
#include <sys/statvfs.h>

namespace {

constexpr qint64 kDiskBytes = 16 * 1024 * 1024;
constexpr qint64 kTemporaryLogBytes = 8 * 1000 * 1000;

bool writeFile(const QString &path, qint64 bytes, char fill)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray line(99, fill);
    line += '\n';
    for (qint64 written = 0; written < bytes; written += line.size()) {
        if (file.write(line) != line.size())
            return false;
    }
    return true;
}

// A dated log of today of datedBytes and a temporary log in folder.
bool writeLogs(const QString &folder, qint64 datedBytes)
{
    const QString dated = QStringLiteral("event_log_%1.log")
                              .arg(QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd")));
    return QDir().mkpath(folder) && writeFile(folder + "/" + dated, datedBytes, 'd')
        && writeFile(folder + QStringLiteral("/temp.log"), kTemporaryLogBytes, 't');
}

void logLine(const QString &message)
{
    const QMessageLogContext context("web/WebSocket.cpp", 1, "void f()", "default");
    ZelvoInternalLog(QtInfoMsg, context, message);
}

// How the disk refuses the move of the temporary log.
enum class Refusal {
    ForRoom, // a dated log of 100 KB, and the room the benchmark leaves on a small disk
    WithRoom, // a dated log of 1 MB, and a disk that refuses the copy part of the way
};

// A home with a move of the temporary log pending, refused as refusal says.
class PendingMove
{
public:
    explicit PendingMove(Refusal refusal, qint64 freeBytes = 0)
    {
        m_failure = refuse(refusal, freeBytes);
        if (!m_failure.isEmpty())
            return;
        ResetLogWriter();
        SetTimeValid(true);
        if (!QFile::exists(folder() + QStringLiteral("/temp.log")))
            m_failure = "the move was not refused";
    }
    ~PendingMove() { ResetLogWriter(); }
    PendingMove(const PendingMove &) = delete;
    PendingMove &operator=(const PendingMove &) = delete;

    [[nodiscard]] QString failure() const { return m_failure; }

private:
    [[nodiscard]] QString folder() const
    {
        return m_home.filePath(QStringLiteral("www/logs/event_logs"));
    }

    // Writes the logs onto a disk that will refuse their move; empty when done, else why not.
    QString refuse(Refusal refusal, qint64 freeBytes)
    {
        if (bytesWrittenByThisThread() < 0)
            return QStringLiteral("this kernel counts no bytes written per thread");
        if (refusal == Refusal::ForRoom) {
            m_disk.emplace(m_home.path(), kDiskBytes);
            if (!m_disk->failure().isEmpty())
                return "no small disk: " + m_disk->failure();
        }
        if (!writeLogs(folder(), refusal == Refusal::ForRoom ? 100 * 1000 : 1000 * 1000))
            return QStringLiteral("the logs could not be written");
        if (refusal == Refusal::WithRoom) {
            // Above the temporary log with the lines written, below the two logs together.
            m_limit.emplace(rlim_t(kTemporaryLogBytes + 500 * 1000));
            return {};
        }
        struct statvfs disk = {};
        qint64 free = 0;
        if (::statvfs(QFile::encodeName(m_home.path()).constData(), &disk) == 0)
            free = qint64(disk.f_bfree) * qint64(disk.f_frsize);
        if (!writeFile(m_home.filePath(QStringLiteral("ballast")), free - freeBytes, 'b'))
            return QStringLiteral("the ballast could not be written");
        return {};
    }

    BenchHome m_home;
    std::optional<SmallDisk> m_disk;
    std::optional<FileSizeLimit> m_limit;
    QString m_failure;
};

void reportBytesWritten(benchmark::State &state, qint64 before)
{
    state.counters["bytes_written_per_line"] = benchmark::Counter(
        double(bytesWrittenByThisThread() - before), benchmark::Counter::kAvgIterations);
}

// A new line each time, as one logged HTTP request: the move refused for room with 3 or
// 7 MB free, or by a disk with room.
void BM_LineWithAMovePending(benchmark::State &state)
{
    PendingMove home(Refusal(state.range(0)), state.range(1) * 1000 * 1000);
    if (!home.failure().isEmpty()) {
        state.SkipWithError(home.failure().toUtf8().constData());
        return;
    }
    const qint64 before = bytesWrittenByThisThread();
    int n = 0;
    for (auto _ : state)
        logLine(QStringLiteral("WebSocket: request %1").arg(++n));
    reportBytesWritten(state, before);
}
BENCHMARK(BM_LineWithAMovePending)
    ->ArgNames({ "refusal", "free_MB" })
    ->Args({ int(Refusal::ForRoom), 3 })
    ->Args({ int(Refusal::ForRoom), 7 })
    ->Args({ int(Refusal::WithRoom), 0 })
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

// The same line again, which the budget lets through and the writer drops.
void BM_RepeatWithAMovePending(benchmark::State &state)
{
    PendingMove home(Refusal::ForRoom, state.range(0) * 1000 * 1000);
    if (!home.failure().isEmpty()) {
        state.SkipWithError(home.failure().toUtf8().constData());
        return;
    }
    logLine(QStringLiteral("WebSocket: the same request"));
    const qint64 before = bytesWrittenByThisThread();
    for (auto _ : state)
        logLine(QStringLiteral("WebSocket: the same request"));
    reportBytesWritten(state, before);
}
BENCHMARK(BM_RepeatWithAMovePending)
    ->Arg(3)
    ->Arg(7)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

// A new line each time before the clock is set, no move pending: the line goes to the
// temporary log, after a look whether it stands (a new one must not start beside the
// note of an ended move).
void BM_LineBeforeTheClock(benchmark::State &state)
{
    const BenchHome home;
    ResetLogWriter();
    SetTimeValid(false);
    const qint64 before = bytesWrittenByThisThread();
    int n = 0;
    for (auto _ : state)
        logLine(QStringLiteral("WebSocket: request %1").arg(++n));
    reportBytesWritten(state, before);
    ResetLogWriter();
}
BENCHMARK(BM_LineBeforeTheClock)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
