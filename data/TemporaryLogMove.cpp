#include "data/TemporaryLogMove.h"

#include "data/Logger.h"
#include "data/SafeSave.h"
#include "data/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <limits>
#include <optional>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace {

QString folderPath()
{
    return Home::resolve(LOG_FOLDER);
}

QString temporaryLogPath()
{
    return Home::resolve(LOG_NAME_TEMP);
}

// Where a copy into the dated log began, saved before its first byte, so that a copy that
// ends half-way is finished or undone by the next try. It goes once the temporary log has
// gone.
QString notePath()
{
    return QDir(folderPath()).filePath(QStringLiteral("temp.log.move"));
}

// The file system's own blocks that a copy may need beside the bytes it copies.
constexpr qint64 kMoveMarginBytes = 64 * 1024;

// What the disk holding a folder offers this process.
struct DiskRoom
{
    bool known = false;
    bool readOnly = false;
    qint64 freeBytes = 0;
};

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
constexpr qint64 kRetryMs = 60 * 1000;

bool retryDue(qint64 refusedAtMs, const DiskRoom &then, const DiskRoom &now, qint64 nowMs)
{
    if (nowMs - refusedAtMs >= kRetryMs)
        return true;
    if (!now.known || !then.known)
        return false;
    return (then.readOnly && !now.readOnly) || now.freeBytes > then.freeBytes + kMoveMarginBytes;
}

// Whether the file's first size bytes end in the middle of a line: the copy's first line
// then begins with a line feed. A byte that cannot be read counts as such an end.
bool endsMidLine(const QString &path, qint64 size)
{
    if (size <= 0)
        return false;
    QFile file(path);
    char last = 0;
    return !(file.open(QIODevice::ReadOnly) && file.seek(size - 1) && file.getChar(&last)
             && last == '\n');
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

// Unbuffered, so that what the disk refused shows at once.
constexpr QIODevice::OpenMode kAppend
    = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;

} // namespace

struct TemporaryLogMove::RefusedTry
{
    qint64 atMs = 0; // monotonic
    DiskRoom room; // after what the try wrote was taken back
};

struct TemporaryLogMove::Note
{
    QString datedName; // in the event-log folder
    qint64 start = 0; // the dated log's size before the copy

    // The third field, whether the dated log then ended mid-line, is kept for the notes
    // and readers of earlier releases: the copy looks at the dated log itself instead.
    [[nodiscard]] QByteArray text(bool endedMidLine) const
    {
        return QFile::encodeName(datedName) + '\n' + QByteArray::number(start) + '\n'
            + (endedMidLine ? '1' : '0') + '\n';
    }

    // A note that is not whole names no dated log of ours: the next try begins afresh.
    static std::optional<Note> read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QList<QByteArray> fields = file.read(256).split('\n');
        if (fields.size() != 4 || !fields.at(3).isEmpty())
            return std::nullopt;
        Note note;
        note.datedName = QFile::decodeName(fields.at(0));
        bool number = false;
        note.start = fields.at(1).toLongLong(&number);
        const bool datedName = note.datedName.startsWith(LOG_NAME_START)
            && note.datedName.endsWith(QLatin1String(".log"))
            && !note.datedName.contains(QLatin1Char('/'));
        if (!datedName || !number || note.start < 0 || (fields.at(2) != "0" && fields.at(2) != "1"))
            return std::nullopt;
        return note;
    }
};

TemporaryLogMove::TemporaryLogMove(CutLineEnds &cutLineEnds)
    : m_cutLineEnds(cutLineEnds)
{
}

TemporaryLogMove::~TemporaryLogMove() = default;

void TemporaryLogMove::reset()
{
    m_refused.reset();
    m_endedNoteStands = false;
}

// Notes that the disk refused a try that the room check let through; false, as the try.
bool TemporaryLogMove::recordRefusal()
{
    m_refused = std::make_unique<RefusedTry>(
        RefusedTry { Clock::current().monotonicMs(), diskRoomOf(folderPath()) });
    return false;
}

// A note beside the temporary log is its own; one with none beside it is removed, and the
// removal synced, before anything is written behind it. True once no such note stands.
bool TemporaryLogMove::clearEndedNote()
{
    const QString note = notePath();
    if (QFile::exists(temporaryLogPath()) || !QFileInfo(note).isFile()) {
        m_endedNoteStands = false;
        return true;
    }
    m_endedNoteStands = !QFile::remove(note);
    if (!m_endedNoteStands)
        DiskSync::current().syncFolder(folderPath());
    return !m_endedNoteStands;
}

bool TemporaryLogMove::mayWriteTo(const QString &path)
{
    const bool startsTemporaryLog = path == temporaryLogPath() && !QFile::exists(path);
    if (!startsTemporaryLog && !m_endedNoteStands)
        return true;
    return clearEndedNote() || !startsTemporaryLog;
}

// Copies the temporary log into the dated log that the note names, after what stood there
// when the copy began, and removes the temporary log once its lines stand there: true once
// they do. A copy that the disk refused is taken back, and the next try begins afresh;
// where the disk refuses that too, the note stays and the next try finishes the copy.
bool TemporaryLogMove::copy(const Note &note)
{
    const QString folder = folderPath();
    const QString tempPath = temporaryLogPath();
    const QString datedPath = QDir(folder).filePath(note.datedName);
    QFile temp(tempPath);
    QFile dated(datedPath);
    // A power cut may have taken the dated log's last blocks, some from before the copy.
    const qint64 start = qMin(note.start, QFileInfo(datedPath).size());
    CopyEnd end = CopyEnd::Refused;
    if (temp.open(QIODevice::ReadOnly | QIODevice::Text) && dated.open(kAppend)) {
        const QByteArray lead
            = endsMidLine(datedPath, start) ? QByteArrayLiteral("\n") : QByteArray();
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
            QFile::remove(notePath());
        m_cutLineEnds.record(datedPath, takenBack ? WriteEnd::TakenBack : WriteEnd::Cut);
        return recordRefusal();
    }
    dated.close();
    // Lines logged meanwhile go on into the temporary log, behind the copied ones: the next
    // try finds the copy standing and adds only them.
    if (!temp.remove())
        return recordRefusal();
    // The temporary log is gone on the disk before its note, and the note before a line is
    // written behind the moved ones, or before the next line where the disk refused it.
    DiskSync::current().syncFolder(folder);
    clearEndedNote();
    SafeSave::removeLeftovers({ notePath() });
    m_cutLineEnds.record(datedPath, WriteEnd::Whole);
    m_cutLineEnds.record(tempPath, WriteEnd::Whole);
    m_refused.reset();
    return true;
}

bool TemporaryLogMove::run(Try when, const std::function<QString()> &todaysLog)
{
    const QString folder = folderPath();
    const QString tempPath = temporaryLogPath();
    if (!QFile::exists(tempPath)) {
        clearEndedNote(); // of a move cut after the temporary log went
        return true;
    }
    const DiskRoom room = when == Try::WhenDue ? diskRoomOf(folder) : DiskRoom();
    if (when == Try::WhenDue && m_refused
        && !retryDue(m_refused->atMs, m_refused->room, room, Clock::current().monotonicMs()))
        return false;
    const QString todaysPath = todaysLog();
    std::optional<Note> note = Note::read(notePath());
    if (note && !QFile::exists(QDir(folder).filePath(note->datedName)))
        note.reset(); // the logs were deleted meanwhile
    // Into no dated log yet, a rename is the move: the same result as appending and
    // removing, and the one move that a full disk cannot refuse. A note that is not whole
    // goes after it, as after any move.
    if (!note && !QFile::exists(todaysPath)
        && std::rename(QFile::encodeName(tempPath).constData(),
                       QFile::encodeName(todaysPath).constData())
            == 0) {
        clearEndedNote();
        m_cutLineEnds.moved(tempPath, todaysPath);
        m_refused.reset();
        return true;
    }
    const QString datedPath = note ? QDir(folder).filePath(note->datedName) : todaysPath;
    const qint64 datedSize = QFileInfo(datedPath).size();
    const Note begun = note ? *note : Note { QFileInfo(datedPath).fileName(), datedSize };
    // A copy that the disk refuses writes all the room there is and takes it back again.
    // What an earlier try cut half-way left in the dated log is not copied again.
    const qint64 toCopy = QFileInfo(tempPath).size() - qMax<qint64>(0, datedSize - begun.start);
    if (when == Try::WhenDue && !diskTakes(room, toCopy))
        return false;
    if (!note) {
        // The file and its folder entry reach the disk: no whole-disk sync for it.
        const SafeSave::WithoutDiskSync fileAndFolderOnly;
        const QByteArray text = begun.text(endsMidLine(datedPath, datedSize));
        if (SafeSave::write(notePath(), text) != SafeSave::Result::Ok)
            return recordRefusal();
    }
    return copy(begun);
}
