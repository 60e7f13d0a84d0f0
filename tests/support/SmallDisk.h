#pragma once

// A small file system of the test's own (tmpfs) laid over a folder, as the flash of a
// display that fills up or is remounted read-only for a moment: writes really fail with
// ENOSPC or EROFS, whoever makes them, and no real disk is filled.
//
// It is mounted in a mount namespace of the calling thread's own, which nothing outside
// sees and which is gone with the process. Only threads started after the first SmallDisk
// see it (a mount namespace belongs to a thread); the working directory is entered anew
// at every change, since it would keep pointing below the mount.

#include <QString>
#include <QTest>

class SmallDisk
{
public:
    // Lays the small file system over folder and copies what folder held onto it. A
    // machine that refuses (no right to make a mount namespace) leaves failure() saying
    // why: the test skips with it, since a constructor cannot stop it.
    explicit SmallDisk(const QString &folder, qint64 sizeBytes = 512 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty while the small file system lies over the folder.
    [[nodiscard]] QString failure() const { return m_failure; }

    // Takes every free block: a write that needs room fails.
    [[nodiscard]] bool fill();
    // Remounts it read-only: every write fails. Fails itself (EBUSY) while a file on it
    // is open for writing, as a remount on the board would.
    [[nodiscard]] bool makeReadOnly();
    // Writable again, with the room that fill() took given back.
    [[nodiscard]] bool giveRoom();
    // Lets a file on it (relative to the folder) only grow: cutting it back fails (EPERM),
    // as root too. Empty when done, else why not: a kernel whose tmpfs keeps no such flag
    // (before Linux 6.0), or no right to set it (CAP_LINUX_IMMUTABLE).
    [[nodiscard]] QString makeAppendOnly(const QString &file) const;
    // Lets the file be cut back and removed again; empty when done, else why not.
    [[nodiscard]] QString allowCutting(const QString &file) const;

private:
    [[nodiscard]] bool remount(bool readOnly);
    [[nodiscard]] QString setAppendOnly(const QString &file, bool appendOnly) const;
    void enterWorkingDirectoryAgain() const;

    QString m_folder;
    QString m_failure;
    bool m_mounted = false;
    bool m_readOnly = false;
};

// Skips the calling test, saying why, where the machine gives no small disk, or not what a
// test asks of it: failure is failure() or makeAppendOnly()'s answer, empty when all is there.
#define SKIP_WITHOUT_SMALL_DISK(failure)                                                           \
    do {                                                                                           \
        if (const QString why = (failure); !why.isEmpty())                                         \
            QSKIP(qPrintable(QStringLiteral("no small disk of the test's own here: ") + why));     \
    } while (false)
