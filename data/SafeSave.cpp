/*
 * Makes saves survive a power cut: write goes through QSaveFile, checks the write and flush,
 * fsyncs the temporary file, renames it into place with commit(), then syncs the folder entry and,
 * unless a WithoutDiskSync lives on this thread, the whole disk. syncInPlace applies the same
 * syncs to a file already renamed into place. Leftover temporaries are matched by name and
 * removed, and keepRejected copies a damaged file through write.
 */
#include "data/SafeSave.h"

#include "data/Seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool fsyncFile(const QString &path)
{
    // Read-only is enough: fsync needs only a descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The rename is durable only once the directory entry is on the storage too.
bool syncDirectoryOf(const QString &path)
{
    return DiskSync::current().syncFolder(QFileInfo(path).absolutePath());
}

// A counter, not a flag, so nested guards on one thread keep the whole-disk sync off until the
// outermost one ends.
thread_local int t_withoutDiskSync = 0;

void syncDisk()
{
    if (t_withoutDiskSync == 0)
        DiskSync::current().syncAll();
}

bool isTemporarySuffix(QStringView suffix)
{
    if (suffix.size() != 6)
        return false;
    for (const QChar c : suffix) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits count; any other character, non-ASCII letters included,
        // rejects the name.
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

} // namespace

SafeSave::Result SafeSave::write(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Result::OpenFailed;

    // A small buffered write that fails still lets commit() succeed on Qt 6.4,
    // so the flush is checked before anything is renamed.
    if (file.write(content) != content.size() || !file.flush()) {
        file.cancelWriting();
        return Result::WriteFailed;
    }
    // The content must be on storage before the rename, or a power cut could leave the new name
    // pointing at unwritten data.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return Result::CommitFailed;
    }
    if (!file.commit())
        return Result::CommitFailed;

    // The folder sync's result is not checked: once the rename succeeded the save answers Ok.
    syncDirectoryOf(path);
    syncDisk();
    return Result::Ok;
}

bool SafeSave::syncInPlace(const QString &path)
{
    // A failed file fsync skips the folder sync, but the disk sync below still runs.
    const bool synced = fsyncFile(path) && syncDirectoryOf(path);
    syncDisk();
    return synced;
}

SafeSave::WithoutDiskSync::WithoutDiskSync()
{
    ++t_withoutDiskSync;
}

SafeSave::WithoutDiskSync::~WithoutDiskSync()
{
    --t_withoutDiskSync;
}

bool SafeSave::isTemporaryNameOf(const QString &fileName, const QString &savedName)
{
    // For savedName "a.ini" (5 characters) fileName must be 12 long, as "a.ini.Ab12cd": the name,
    // a dot and six characters.
    return fileName.size() == savedName.size() + 7 && fileName.startsWith(savedName)
        && fileName.at(savedName.size()) == QLatin1Char('.')
        && isTemporarySuffix(QStringView(fileName).mid(savedName.size() + 1));
}

int SafeSave::removeLeftovers(const QStringList &savedPaths)
{
    int removed = 0;
    for (const QString &saved : savedPaths) {
        const QFileInfo info(saved);
        const QString name = info.fileName();
        QDir folder = info.absoluteDir();
        // The glob's "?" matches any character, so each candidate is checked again by
        // isTemporaryNameOf.
        const QStringList candidates = folder.entryList({ name + QStringLiteral(".??????") },
                                                        QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &candidate : candidates) {
            if (isTemporaryNameOf(candidate, name) && folder.remove(candidate))
                ++removed;
        }
    }
    return removed;
}

bool SafeSave::keepRejected(const QString &path)
{
    QFile rejected(path);
    if (!rejected.exists() || !rejected.open(QIODevice::ReadOnly))
        return false;
    return write(path + QStringLiteral(".rejected"), rejected.readAll()) == Result::Ok;
}
