/*
 * Mounts a tmpfs of a given size over a folder, inside a mount namespace private to the calling
 * thread, after copying the folder's files onto it. It can then make writes fail on request: by
 * filling every block with a filler file, by remounting read-only, or by setting the append-only
 * flag on one file. The constructor keeps any refusal in m_failure, and each operation checks it
 * first and does nothing once it is set. The working directory is entered anew after mounting and
 * unmounting, so that it lies on whatever now covers the folder.
 */
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char kFiller[] = ".filler";

// errno is read here, at once, because any call made in between could change it.
QString lastError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// Once per thread: a namespace of its own whose mounts never reach the machine's.
QString enterOwnMountNamespace()
{
    // thread_local static: the namespace is entered once per thread, and that outcome (empty, or
    // why not) is answered to every later SmallDisk made on that thread.
    static thread_local QString failure = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return lastError("unshare(CLONE_NEWNS)");
        // Unless every mount below / is made private, a mount made in the new namespace could
        // still propagate to the machine's shared mounts.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return lastError("making / private");
        return QString();
    }();
    return failure;
}

using Files = QList<QPair<QString, QByteArray>>;

// Reads every file below folder, hidden ones and those in subfolders too, with its path relative
// to folder, before the mount hides them.
Files readAll(const QString &folder)
{
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is left out of the copy.
        if (file.open(QIODevice::ReadOnly))
            files.append({ QDir(folder).relativeFilePath(file.fileName()), file.readAll() });
    }
    return files;
}

bool writeAll(const QString &folder, const Files &files)
{
    for (const auto &[relative, content] : files) {
        const QString path = QDir(folder).filePath(relative);
        // Recreates the subfolders that the relative paths need.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A short write, as when the files exceed the tmpfs size, stops the copy with false.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

} // namespace

SmallDisk::SmallDisk(const QString &folder, qint64 sizeBytes)
    : m_folder(QDir(folder).absolutePath())
{
    m_failure = enterOwnMountNamespace();
    if (!m_failure.isEmpty())
        return;
    const Files files = readAll(m_folder);
    // With the default size, this gives "size=524288,mode=0755"; mode sets the permissions of the
    // mount's root.
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("smalldisk", QFile::encodeName(m_folder).constData(), "tmpfs", 0,
                options.constData())
        != 0) {
        m_failure = lastError("mounting a tmpfs");
        return;
    }
    // Marked as mounted before the copy, so the destructor unmounts even when the files did not
    // fit.
    m_mounted = true;
    if (!writeAll(m_folder, files))
        m_failure = QStringLiteral("the folder's %1 files do not fit in %2 bytes")
                        .arg(files.size())
                        .arg(sizeBytes);
    // A working directory in or below the folder keeps pointing at the covered folder until it is
    // entered again.
    enterWorkingDirectoryAgain();
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts even while files on the disk are open; the working directory is entered
    // again only when the unmount succeeded.
    if (m_mounted && ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH) == 0)
        enterWorkingDirectoryAgain();
}

bool SmallDisk::fill()
{
    if (!m_failure.isEmpty())
        return false;
    // O_APPEND adds to whatever an earlier fill() wrote, as long as giveRoom() has not removed the
    // filler.
    const int fd = ::open(QFile::encodeName(QDir(m_folder).filePath(kFiller)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    static const QByteArray block(4096, 'f');
    // Writes 4 KiB blocks until a write fails or writes nothing; the last block may be written
    // only in part.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    // Only a stop with ENOSPC counts as full; any other error, such as EROFS on a read-only disk,
    // answers false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallDisk::makeReadOnly()
{
    return m_failure.isEmpty() && remount(true);
}

bool SmallDisk::giveRoom()
{
    // A read-only disk is remounted writable first, since the filler cannot be removed otherwise;
    // a failed remount answers false.
    if (!m_failure.isEmpty() || (m_readOnly && !remount(false)))
        return false;
    const QString filler = QDir(m_folder).filePath(kFiller);
    // With no filler there (fill() was never called), there is already room, so the answer is
    // true.
    return !QFile::exists(filler) || QFile::remove(filler);
}

QString SmallDisk::makeAppendOnly(const QString &file) const
{
    return setAppendOnly(file, true);
}

QString SmallDisk::allowCutting(const QString &file) const
{
    return setAppendOnly(file, false);
}

QString SmallDisk::setAppendOnly(const QString &file, bool appendOnly) const
{
    if (!m_failure.isEmpty())
        return m_failure;
    // Only on the small disk, which takes the flag with it: a real disk would keep a file
    // that nobody can remove without clearing the flag first.
    const QString path = QDir::cleanPath(QDir(m_folder).filePath(file));
    // cleanPath resolves "..", so a name like "../x" ends up outside the folder and is refused
    // here.
    if (!path.startsWith(m_folder + QLatin1Char('/')))
        return file + QStringLiteral(" is not on the small disk");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError("opening the file");
    int flags = 0;
    QString failure;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        failure = lastError("FS_IOC_GETFLAGS");
    } else {
        // Only FS_APPEND_FL changes; the file's other flags, as just read, are written back
        // unchanged.
        flags = appendOnly ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            failure = lastError("FS_IOC_SETFLAGS with FS_APPEND_FL");
    }
    ::close(fd);
    return failure;
}

bool SmallDisk::remount(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    if (::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, flags, nullptr) != 0)
        return false;
    // m_readOnly changes only when the remount succeeds, so giveRoom() knows whether it must
    // remount the disk writable.
    m_readOnly = readOnly;
    return true;
}

void SmallDisk::enterWorkingDirectoryAgain() const
{
    const QString current = QDir::currentPath();
    // The added slash keeps "/tmp/ab" from matching the folder "/tmp/a". Changing to the same path
    // resolves it anew: onto the mount after mounting, onto the folder beneath after unmounting.
    // Any other directory is left alone.
    if (current == m_folder || current.startsWith(m_folder + QLatin1Char('/')))
        (void)::chdir(QFile::encodeName(current).constData());
}
