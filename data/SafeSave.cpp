#include "data/SafeSave.h"

#include "data/Seams.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The rename is durable only once the directory entry is on the storage too.
void syncDirectoryOf(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return Result::CommitFailed;
    }
    if (!file.commit())
        return Result::CommitFailed;

    syncDirectoryOf(path);
    DiskSync::current().syncAll();
    return Result::Ok;
}
