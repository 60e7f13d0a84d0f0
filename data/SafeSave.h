#pragma once

#include <QByteArray>
#include <QString>

// Writes a file so that a power cut leaves either the old or the new content:
// temporary file beside it, written and flushed (checked), fsync'd, renamed over the
// old file, then the disk synced. On any failure the old file is left untouched.
namespace SafeSave {

enum class Result {
    Ok,
    OpenFailed,   // the temporary file could not be created
    WriteFailed,  // short write or failed flush: the temporary file was discarded
    CommitFailed, // fsync or rename failed: the temporary file was discarded
};

[[nodiscard]] Result write(const QString &path, const QByteArray &content);

} // namespace SafeSave
