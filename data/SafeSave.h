#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes a file so that a power cut leaves either the old or the new content:
// temporary file beside it, written and flushed (checked), fsync'd, renamed over the
// old file, then the disk synced. On any failure the old file is left untouched.
namespace SafeSave {

enum class Result {
    Ok,
    OpenFailed, // the temporary file could not be created
    WriteFailed, // short write or failed flush: the temporary file was discarded
    CommitFailed, // fsync or rename failed: the temporary file was discarded
};

[[nodiscard]] Result write(const QString &path, const QByteArray &content);

// For a file that another writer has already renamed into place (QSettings does so
// without any sync): the file, its folder entry and then the disk are synced, so the
// content survives a power cut once this returns true.
[[nodiscard]] bool syncInPlace(const QString &path);

// While one lives on this thread, the saves above make each file durable by itself (the
// file and its folder entry fsync'd) and leave out the whole-disk sync, which would write
// out every dirty file of the board and hold the screen meanwhile: a batch of held-back
// saves, which the display network can cause once a second, costs no whole-disk sync.
class WithoutDiskSync
{
public:
    WithoutDiskSync();
    ~WithoutDiskSync();
    WithoutDiskSync(const WithoutDiskSync &) = delete;
    WithoutDiskSync &operator=(const WithoutDiskSync &) = delete;
};

// Keeps a file that was found damaged as "<path>.rejected" (saved as above) before the
// next save replaces it, so that it can still be looked at. False when there is no file
// or the copy could not be saved.
[[nodiscard]] bool keepRejected(const QString &path);

// The name a save gives its temporary file: the target's name, a dot and six letters
// or digits. Such a file beside a saved one is a leftover of a save that was cut off.
[[nodiscard]] bool isTemporaryNameOf(const QString &fileName, const QString &savedName);

// Removes the leftovers of cut-off saves beside each of the given files; answers how
// many were removed.
int removeLeftovers(const QStringList &savedPaths);

} // namespace SafeSave
