#include "data/Logger.h"

#include "data/LogBudget.h"
#include "data/SafeSave.h"
#include "data/Seams.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace {

enum class FolderStatus { Unchecked = 0, Present = 1, Failed = 2 };

// How a write of whole lines ended.
enum class WriteEnd {
    Whole,
    TakenBack, // refused in part, and the file is as it was before
    Cut, // refused in part, and what the disk took stays: the file ends in a cut line
};

// The logs that end in a cut line which could not be taken back (the disk refused that
// too). The next line written to one begins with a line feed, so that the cut part stands
// as a line of its own and no later line runs on from it.
class CutLineEnds
{
public:
    [[nodiscard]] QByteArray lead(const QString &path) const
    {
        return m_paths.contains(path) ? QByteArrayLiteral("\n") : QByteArray();
    }
    void record(const QString &path, WriteEnd end)
    {
        if (end == WriteEnd::Whole)
            m_paths.remove(path);
        else if (end == WriteEnd::Cut)
            m_paths.insert(path);
    }
    // The file at from is now at to.
    void moved(const QString &from, const QString &to)
    {
        record(to, m_paths.remove(from) ? WriteEnd::Cut : WriteEnd::Whole);
    }
    void clear() { m_paths.clear(); }

private:
    QSet<QString> m_paths;
};

// What the disk holding a folder offers this process.
struct DiskRoom
{
    bool known = false;
    bool readOnly = false;
    qint64 freeBytes = 0;
};

// A try of the move that the disk refused although the room check let it through.
struct RefusedMove
{
    qint64 atMs = 0; // monotonic
    DiskRoom room; // after what the try wrote was taken back
};

struct LogWriterState
{
    QMutex mutex;
    QString currentLogDate;
    FolderStatus folderStatus = FolderStatus::Unchecked;
    bool timeIsValid = false;
    // The clock is valid but the temporary log's move was refused: lines go on behind the
    // temporary log's until it moves.
    bool movePending = false;
    std::optional<RefusedMove> refusedMove;
    CutLineEnds cutLineEnds;
    QString lastLoggedMessage;
    // The last message offered, written or left out: a critical message that repeats it is
    // not written to the critical log again.
    QString lastOfferedMessage;
    bool timerStarted = false;
    qint64 timerStartMs = 0;
    LogPhase phase = LogPhase::StartUp;
    LogBudget budget;
    bool summaryTimerArmed = false;
    // Counts the resets, so that a summary timer armed before one does nothing.
    quint64 generation = 0;
};

LogWriterState &state()
{
    static LogWriterState s;
    return s;
}

// Lines the budget left out of those this thread logged, for LogReceipt.
thread_local quint64 t_leftOutLines = 0;
// What the lines this thread logs are about, for LogKey.
thread_local const QString *t_logKey = nullptr;

// Set while this thread is inside the handler: a message raised by the handler's own
// work (a Qt warning from QFile, say) is dropped instead of deadlocking on the mutex.
thread_local bool t_inHandler = false;

// Marks this thread as inside the log writer while the mutex is held.
class HandlerGuard
{
public:
    HandlerGuard() { t_inHandler = true; }
    ~HandlerGuard() { t_inHandler = false; }
    HandlerGuard(const HandlerGuard &) = delete;
    HandlerGuard &operator=(const HandlerGuard &) = delete;
};

QDate today()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::current().wallMs()).date();
}

QString timeStamp(const LogWriterState &s)
{
    const qint64 elapsed = s.timerStarted ? Clock::current().monotonicMs() - s.timerStartMs : 0;
    return QStringLiteral("%1:%2:%3")
        .arg((elapsed / 3600000) % 24, 2, 10, QLatin1Char('0'))
        .arg((elapsed / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((elapsed / 1000) % 60, 2, 10, QLatin1Char('0'));
}

QString contextSuffix(const QMessageLogContext &context)
{
    return QStringLiteral(" (%1:%2, %3)")
        .arg(QString::fromUtf8(context.file ? context.file : ""))
        .arg(context.line)
        .arg(QString::fromUtf8(context.function ? context.function : ""));
}

QString composeLine(const LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                    const QString &message)
{
    const QString time = timeStamp(s);
    switch (type) {
    case QtDebugMsg:
        return time + QStringLiteral(" - Debug: ") + message + contextSuffix(context)
            + QLatin1Char('\n');
    case QtInfoMsg:
        return time + QStringLiteral(" - Info: ") + message + QLatin1Char('\n');
    case QtWarningMsg:
        return time + QStringLiteral(" - Warning: ") + message + QLatin1Char('\n');
    case QtCriticalMsg:
        return time + QStringLiteral(" - Critical: ") + message + contextSuffix(context)
            + QLatin1Char('\n');
    case QtFatalMsg:
        return time + QStringLiteral(" - Fatal: ") + message + contextSuffix(context)
            + QLatin1Char('\n');
    }
    return time + QStringLiteral(" - ") + message + QLatin1Char('\n');
}

enum class EventLog { Temporary, Dated };

// The event log's file of today, or LOG_NAME_INTERNAL while its folder cannot be made.
QString eventLogPathLocked(LogWriterState &s, EventLog log)
{
    const QString date = today().toString(QStringLiteral("yyyy_MM_dd"));
    if (date != s.currentLogDate) {
        s.currentLogDate = date;
        s.folderStatus = FolderStatus::Unchecked;
    }
    const QString folder = Home::resolve(LOG_FOLDER);
    if (s.folderStatus == FolderStatus::Unchecked) {
        if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
            s.folderStatus = FolderStatus::Failed;
            return LOG_NAME_INTERNAL;
        }
        s.folderStatus = FolderStatus::Present;
        s.timerStarted = true;
        s.timerStartMs = Clock::current().monotonicMs();
    }
    if (s.folderStatus == FolderStatus::Failed)
        return LOG_NAME_INTERNAL;
    if (log == EventLog::Temporary)
        return Home::resolve(LOG_NAME_TEMP);
    return QDir(folder).absoluteFilePath(LOG_NAME_START + date + QStringLiteral(".log"));
}

// Lines go to the temporary log until the clock is valid and the temporary lines stand in
// the dated log, so that the dated log keeps them in time order.
QString logFilePathLocked(LogWriterState &s)
{
    const bool dated = s.timeIsValid && !s.movePending;
    return eventLogPathLocked(s, dated ? EventLog::Dated : EventLog::Temporary);
}

// Keeps a log from filling the storage: above the limit it is cut back and noted.
void capSize(QFile &file)
{
    if (file.size() <= kLogSizeLimit)
        return;
    file.resize(kLogKeepBytes);
    file.seek(kLogKeepBytes);
    file.write(QByteArrayLiteral("Log size exceeded the limit of ")
               + QByteArray::number(kLogSizeLimit)
               + QByteArrayLiteral(" bytes and has been truncated."));
}

bool writeLineLocked(LogWriterState &s, QTextStream &stream, QtMsgType type,
                     const QMessageLogContext &context, const QString &message)
{
    if (message == s.lastLoggedMessage)
        return false;
    s.lastLoggedMessage = message;
    stream << composeLine(s, type, context, message);
    stream.flush();
    DiskSync::current().syncAll();
    return true;
}

// Unbuffered, so that what the disk refused shows at once and no refused write waits in
// a buffer that closing the file would write later.
constexpr QIODevice::OpenMode kAppendLine
    = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered;

// What a full disk took only part of is taken back, so that a log holds whole lines and
// the first one written once there is room again does not run on from a cut one.
WriteEnd takeBackUnlessWhole(QFile &file, qint64 sizeBefore, bool whole)
{
    if (whole)
        return WriteEnd::Whole;
    return file.resize(sizeBefore) ? WriteEnd::TakenBack : WriteEnd::Cut;
}

// Appends to the log at path what write puts in (false when the disk refused any of it),
// on a line of its own, and keeps the log ending in a whole line where the disk lets it.
template<typename Write> void appendLinesLocked(LogWriterState &s, const QString &path, Write write)
{
    QFile file(path);
    if (!file.open(kAppendLine))
        return;
    capSize(file);
    const qint64 sizeBefore = file.size();
    const QByteArray lead = s.cutLineEnds.lead(path);
    const bool whole = (lead.isEmpty() || file.write(lead) == lead.size()) && write(file);
    s.cutLineEnds.record(path, takeBackUnlessWhole(file, sizeBefore, whole));
}

void appendCritical(LogWriterState &s, const QString &message)
{
    const QString date = s.timeIsValid ? today().toString(QStringLiteral("yyyy MM dd"))
                                       : QStringLiteral("Unkown day");
    const QByteArray entry = (QStringLiteral("===== ") + date + QStringLiteral(" =====\n") + message
                              + QLatin1Char('\n'))
                                 .toUtf8();
    appendLinesLocked(s, Home::resolve(LOG_NAME_CRITICAL),
                      [&](QFile &file) { return file.write(entry) == entry.size(); });
}

// Every new critical message goes to the critical log, also one that the budget leaves out
// of the event log: the critical log costs no sync.
bool isNewCriticalLocked(const LogWriterState &s, QtMsgType type, const QString &message)
{
    return type == QtCriticalMsg && message != s.lastLoggedMessage
        && message != s.lastOfferedMessage;
}

// The file system's own blocks that a copy may need beside the bytes it copies.
constexpr qint64 kMoveMarginBytes = 64 * 1024;

// A root process may write into the blocks kept back for it.
DiskRoom diskRoomOf(const QString &folder)
{
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return {};
    const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    const unsigned long long bytes = blocks * disk.f_frsize;
    return { true, (disk.f_flag & ST_RDONLY) != 0,
             qint64(qMin<unsigned long long>(bytes, std::numeric_limits<qint64>::max())) };
}

// Whether the disk could take bytes more. Unknown counts as room.
bool diskTakes(const DiskRoom &room, qint64 bytes)
{
    return !room.known || (!room.readOnly && room.freeBytes >= bytes + kMoveMarginBytes);
}

// A copy is tried again no sooner than this after the disk refused one that the room check
// let through (an I/O error on worn flash, say), unless the disk has more room meanwhile.
constexpr qint64 kMoveRetryMs = 60 * 1000;

bool moveRetryDue(const std::optional<RefusedMove> &refused, const DiskRoom &room, qint64 nowMs)
{
    if (!refused || nowMs - refused->atMs >= kMoveRetryMs)
        return true;
    const DiskRoom &then = refused->room;
    if (!room.known || !then.known)
        return false;
    return (then.readOnly && !room.readOnly) || room.freeBytes > then.freeBytes + kMoveMarginBytes;
}

// Where a copy into the dated log began, saved before its first byte, so that a copy that
// ends half-way (a power cut, a kill, a take-back the disk refused) is finished or undone by
// the next try instead of appended again. It goes once the temporary log has gone.
const QString kMoveNoteName = QStringLiteral("temp.log.move");

struct MoveNote
{
    QString datedName; // in the event-log folder
    qint64 start = 0; // the dated log's size before the copy
    bool lead = false; // the copy begins with a line feed: the dated log ended in a cut line
};

QByteArray noteText(const MoveNote &note)
{
    return QFile::encodeName(note.datedName) + '\n' + QByteArray::number(note.start) + '\n'
        + (note.lead ? '1' : '0') + '\n';
}

// A note that is not whole names no dated log of ours: the next try begins afresh.
std::optional<MoveNote> readMoveNote(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.read(256).split('\n');
    if (fields.size() != 4 || !fields.at(3).isEmpty())
        return std::nullopt;
    MoveNote note;
    note.datedName = QFile::decodeName(fields.at(0));
    bool number = false;
    note.start = fields.at(1).toLongLong(&number);
    note.lead = fields.at(2) == "1";
    const bool datedName = note.datedName.startsWith(LOG_NAME_START)
        && note.datedName.endsWith(QLatin1String(".log"))
        && !note.datedName.contains(QLatin1Char('/'));
    if (!datedName || !number || note.start < 0 || (!note.lead && fields.at(2) != "0"))
        return std::nullopt;
    return note;
}

bool syncFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// What a move adds to the dated log, a block at a time: the lead, then every line of the
// temporary log without its line end, followed by "\n".
class MovedLines
{
public:
    MovedLines(QFile &temp, QByteArray lead)
        : m_in(&temp)
        , m_next(std::move(lead))
    {
    }
    // Empty once all is given.
    QByteArray next()
    {
        while (m_next.size() < kBlockBytes && !m_in.atEnd()) {
            m_next += m_in.readLine().toUtf8();
            m_next += '\n';
        }
        return std::exchange(m_next, QByteArray());
    }

private:
    static constexpr qsizetype kBlockBytes = 64 * 1024;
    QTextStream m_in;
    QByteArray m_next;
};

enum class CopyEnd { Whole, Differs, Refused };

// Appends what the move adds to the dated log, after what stands there from start on: an
// earlier try cut half-way left the head of it, which is compared, not written again.
// Differs, with nothing written, when what stands there is no such head.
CopyEnd appendMoved(QFile &temp, QFile &dated, qint64 start, const QByteArray &lead)
{
    qint64 standing = dated.size() - start;
    QFile standingPart(dated.fileName());
    if (standing > 0 && (!standingPart.open(QIODevice::ReadOnly) || !standingPart.seek(start)))
        return CopyEnd::Refused;
    if (!temp.seek(0))
        return CopyEnd::Refused;
    MovedLines moved(temp, lead);
    for (QByteArray block = moved.next(); !block.isEmpty(); block = moved.next()) {
        const qint64 same = qMin<qint64>(standing, block.size());
        if (same > 0) {
            if (standingPart.read(same) != block.left(same))
                return CopyEnd::Differs;
            standing -= same;
            block.remove(0, same);
        }
        if (!block.isEmpty() && dated.write(block) != block.size())
            return CopyEnd::Refused;
    }
    return standing > 0 ? CopyEnd::Differs : CopyEnd::Whole;
}

// The disk refused a try of the move that the room check let through.
bool moveRefusedLocked(LogWriterState &s, const QString &folder)
{
    s.refusedMove = RefusedMove { Clock::current().monotonicMs(), diskRoomOf(folder) };
    return false;
}

// Copies the temporary log into the dated log that the note names, after what stood there
// when the copy began, and removes the temporary log once its lines stand there: true once
// they do. A copy that the disk refused is taken back, and the next try begins afresh;
// where the disk refuses that too, the note stays and the next try finishes the copy.
bool copyTemporaryLogLocked(LogWriterState &s, const QString &folder, const QString &notePath,
                            const MoveNote &note)
{
    const QString tempPath = Home::resolve(LOG_NAME_TEMP);
    const QString datedPath = QDir(folder).filePath(note.datedName);
    QFile temp(tempPath);
    QFile dated(datedPath);
    const qint64 start = qMin(note.start, QFileInfo(datedPath).size());
    CopyEnd end = CopyEnd::Refused;
    if (temp.open(QIODevice::ReadOnly | QIODevice::Text) && dated.open(kAppendLine)) {
        const QByteArray lead = note.lead ? QByteArrayLiteral("\n") : QByteArray();
        end = appendMoved(temp, dated, start, lead);
        // What stands there is not the head of this copy (a power cut lost the last blocks
        // of one): the copy begins again.
        if (end == CopyEnd::Differs)
            end = dated.resize(start) ? appendMoved(temp, dated, start, lead) : CopyEnd::Refused;
        // The lines stand on the disk before the temporary log goes.
        if (end == CopyEnd::Whole && ::fsync(dated.handle()) != 0)
            end = CopyEnd::Refused;
    }
    temp.close();
    if (end != CopyEnd::Whole) {
        // A dated log that the copy made goes again rather than stay empty.
        const bool takenBack
            = !dated.exists() || (start == 0 ? dated.remove() : dated.resize(start));
        if (takenBack)
            QFile::remove(notePath);
        s.cutLineEnds.record(datedPath, takenBack ? WriteEnd::TakenBack : WriteEnd::Cut);
        return moveRefusedLocked(s, folder);
    }
    dated.close();
    // Lines logged meanwhile go on into the temporary log, behind the copied ones: the next
    // try finds the copy standing and adds only them.
    if (!temp.remove())
        return moveRefusedLocked(s, folder);
    // The temporary log is gone on the disk before its note, and the note before a line is
    // written behind the moved ones.
    syncFolder(folder);
    QFile::remove(notePath);
    syncFolder(folder);
    SafeSave::removeLeftovers({ notePath });
    s.cutLineEnds.record(datedPath, WriteEnd::Whole);
    s.cutLineEnds.record(tempPath, WriteEnd::Whole);
    s.refusedMove.reset();
    return true;
}

// Whether a move is tried at once (when the clock is set), or only once due: once the disk
// could take it, and after a refusal that the room check did not foresee, a minute or more
// room later.
enum class MoveTry { Now, WhenDue };

// The temporary log's lines move into the dated log, and are removed only once they stand
// there: true once they do (or there are none), false when the disk refused.
bool moveTemporaryLogLocked(LogWriterState &s, MoveTry when)
{
    const QString folder = Home::resolve(LOG_FOLDER);
    const QString tempPath = Home::resolve(LOG_NAME_TEMP);
    const QString notePath = QDir(folder).filePath(kMoveNoteName);
    if (!QFile::exists(tempPath)) {
        QFile::remove(notePath); // of a move cut after the temporary log went
        return true;
    }
    const DiskRoom room = when == MoveTry::WhenDue ? diskRoomOf(folder) : DiskRoom();
    if (when == MoveTry::WhenDue
        && !moveRetryDue(s.refusedMove, room, Clock::current().monotonicMs()))
        return false;
    const QString todaysPath = eventLogPathLocked(s, EventLog::Dated);
    std::optional<MoveNote> note = readMoveNote(notePath);
    if (note && !QFile::exists(QDir(folder).filePath(note->datedName)))
        note.reset(); // the logs were deleted meanwhile
    if (!note) {
        QFile::remove(notePath);
        // Into no dated log yet, a rename is the move: the same result as appending and
        // removing, and the one move that a full disk cannot refuse.
        if (!QFile::exists(todaysPath)
            && std::rename(QFile::encodeName(tempPath).constData(),
                           QFile::encodeName(todaysPath).constData())
                == 0) {
            s.cutLineEnds.moved(tempPath, todaysPath);
            s.refusedMove.reset();
            return true;
        }
    }
    const QString datedPath = note ? QDir(folder).filePath(note->datedName) : todaysPath;
    const qint64 datedSize = QFileInfo(datedPath).size();
    const MoveNote begun = note ? *note
                                : MoveNote { QFileInfo(datedPath).fileName(), datedSize,
                                             !s.cutLineEnds.lead(datedPath).isEmpty() };
    // A copy that the disk refuses writes all the room there is and takes it back again.
    // What an earlier try cut half-way left in the dated log is not copied again.
    const qint64 toCopy = QFileInfo(tempPath).size() - qMax<qint64>(0, datedSize - begun.start);
    if (when == MoveTry::WhenDue && !diskTakes(room, toCopy))
        return false;
    if (!note) {
        // The file and its folder entry reach the disk: no whole-disk sync for it.
        const SafeSave::WithoutDiskSync fileAndFolderOnly;
        if (SafeSave::write(notePath, noteText(begun)) != SafeSave::Result::Ok)
            return moveRefusedLocked(s, folder);
    }
    return copyTemporaryLogLocked(s, folder, notePath, begun);
}

void appendLocked(LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                  const QString &message)
{
    // A refused move is tried again before a line written behind it, once due; a repeat
    // writes nothing, the move included.
    if (s.movePending && message != s.lastLoggedMessage)
        s.movePending = !moveTemporaryLogLocked(s, MoveTry::WhenDue);
    const QString path = logFilePathLocked(s);
    if (isNewCriticalLocked(s, type, message))
        appendCritical(s, message);

    appendLinesLocked(s, path, [&](QFile &file) {
        bool whole = true;
        if (s.folderStatus == FolderStatus::Failed) {
            const QByteArray note = QByteArrayLiteral("Error creating log folder.");
            whole = file.write(note) == note.size();
            s.folderStatus = FolderStatus::Unchecked;
        }
        QTextStream stream(&file);
        writeLineLocked(s, stream, type, context, message);
        return whole && stream.status() == QTextStream::Ok;
    });
}

// Categories whose lines count as one source: Qt's, and the inputs' of ours.
bool isOneSource(const char *category)
{
    return std::strncmp(category, "qt.", 3) == 0 || std::strncmp(category, "zelvo.", 6) == 0;
}

// A line's source: its call site, or its category (Qt's own messages carry no file, as Qt
// is built without the context, or come from Qt's categories), named so in the summary.
QString sourceOf(const QMessageLogContext &context)
{
    const char *category = context.category ? context.category : "default";
    if (context.file && *context.file && !isOneSource(category))
        return QString::fromUtf8(context.file) + QLatin1Char(':') + QString::number(context.line);
    if (std::strcmp(category, "default") == 0)
        return QStringLiteral("Qt (default category)");
    return QString::fromUtf8(category);
}

QString currentKey()
{
    return t_logKey ? *t_logKey : QString();
}

// A repeat writes nothing and costs nothing; a fatal line always passes. Critical lines
// are spared the backstop, not their own source's budget: a flood of them could
// otherwise still wear out the flash.
bool passesBudgetLocked(LogWriterState &s, QtMsgType type, const QMessageLogContext &context,
                        const QString &message)
{
    if (s.phase != LogPhase::Running || type == QtFatalMsg || message == s.lastLoggedMessage)
        return true;
    const LogBudget::Line line { sourceOf(context), currentKey(), type == QtCriticalMsg };
    return s.budget.take(line, Clock::current().monotonicMs());
}

// The summary of the lines left out (when it is due, or whatever is pending), straight
// into the log.
void writeSummaryLocked(LogWriterState &s, bool onlyWhenDue)
{
    if (onlyWhenDue && !s.budget.summaryDue(Clock::current().monotonicMs()))
        return;
    const QString summary = s.budget.takeSummary(Clock::current().monotonicMs());
    if (!summary.isEmpty())
        appendLocked(s, QtWarningMsg, QMessageLogContext(), summary);
}

void writeSummaryOnTimer(quint64 generation)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    if (generation != s.generation)
        return;
    s.summaryTimerArmed = false;
    writeSummaryLocked(s, false);
}

// The summary comes even when the flood stops and nothing else is logged. The timer
// starts on the GUI thread, whichever thread logs.
void armSummaryTimerLocked(LogWriterState &s)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (s.summaryTimerArmed || !app)
        return;
    s.summaryTimerArmed = true;
    const quint64 generation = s.generation;
    QMetaObject::invokeMethod(
        app,
        [app, generation] {
            QTimer::singleShot(int(LogBudget::kReportPeriodMs), app,
                               [generation] { writeSummaryOnTimer(generation); });
        },
        Qt::QueuedConnection);
}

// Where an input's line goes when the budget would leave it out: nowhere, unformatted.
// Rules set at run time (QLoggingCategory::setFilterRules) could enable it again; the
// program sets none.
const QLoggingCategory &disabledCategory()
{
    static QLoggingCategory disabled("zelvo.disabled");
    static const bool off = [] {
        for (const QtMsgType type : { QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg })
            disabled.setEnabled(type, false);
        return true;
    }();
    Q_UNUSED(off);
    return disabled;
}

// Asks the budget for a line of an input's category before it is formatted; a line left
// out is counted as one that reached the handler is.
bool inputLineDue(const QLoggingCategory &category)
{
    if (t_inHandler)
        return false; // the handler would drop it
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.phase != LogPhase::Running)
        return true;
    const LogBudget::Line line { QString::fromUtf8(category.categoryName()), currentKey() };
    if (s.budget.ask(line, Clock::current().monotonicMs()))
        return true;
    ++t_leftOutLines;
    armSummaryTimerLocked(s);
    return false;
}

} // namespace

ZELVO_INPUT_LOGGING_CATEGORY(lcDisplayNetwork, "zelvo.network.datagrams")
ZELVO_INPUT_LOGGING_CATEGORY(lcHttpPeers, "zelvo.web.peers")

const QLoggingCategory &LogInputCategory(const QLoggingCategory &category)
{
    return inputLineDue(category) ? category : disabledCategory();
}

QString GetLogFilePath()
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    return logFilePathLocked(s);
}

void WriteLogFile(QTextStream &stream, QtMsgType type, const QMessageLogContext &context,
                  const QString &message)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    writeLineLocked(s, stream, type, context, message);
}

void ZelvoInternalLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_inHandler) {
        if (type == QtFatalMsg)
            std::abort();
        return;
    }
    {
        const HandlerGuard guard;
        LogWriterState &s = state();
        QMutexLocker lock(&s.mutex);

        const bool passes = passesBudgetLocked(s, type, context, message);
        writeSummaryLocked(s, true);
        if (passes) {
            appendLocked(s, type, context, message);
        } else {
            ++t_leftOutLines;
            if (isNewCriticalLocked(s, type, message))
                appendCritical(s, message);
            armSummaryTimerLocked(s);
        }
        s.lastOfferedMessage = message;
    }
    if (type == QtFatalMsg)
        std::abort();
}

void SetLogPhase(LogPhase phase)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    // What the flood left out is told before the lines of shut-down.
    if (phase == LogPhase::ShutDown)
        writeSummaryLocked(s, false);
    s.phase = phase;
}

void SetTimeValid(bool valid)
{
    const HandlerGuard guard;
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    s.timeIsValid = valid;
    // A refused move is tried again before later lines, and at the next start's clock.
    s.movePending = valid && !moveTemporaryLogLocked(s, MoveTry::Now);
}

void ResetLogWriter()
{
    LogWriterState &s = state();
    QMutexLocker lock(&s.mutex);
    s.currentLogDate.clear();
    s.folderStatus = FolderStatus::Unchecked;
    s.timeIsValid = false;
    s.movePending = false;
    s.refusedMove.reset();
    s.cutLineEnds.clear();
    s.lastLoggedMessage.clear();
    s.lastOfferedMessage.clear();
    s.timerStarted = false;
    s.timerStartMs = 0;
    s.phase = LogPhase::StartUp;
    s.budget.reset();
    s.summaryTimerArmed = false;
    ++s.generation;
}

LogReceipt::LogReceipt()
    : m_leftOutBefore(t_leftOutLines)
{
}

bool LogReceipt::written() const
{
    return t_leftOutLines == m_leftOutBefore;
}

LogKey::LogKey(QString key)
    : m_key(std::move(key))
    , m_outer(t_logKey)
{
    t_logKey = &m_key;
}

LogKey::~LogKey()
{
    t_logKey = m_outer;
}
