/*
 * Reads the calling thread's wchar count from the kernel's per-thread I/O file, giving -1 when the
 * file cannot be opened or lacks that line.
 */
#include "tests/support/BytesWritten.h"

#include <QByteArray>
#include <QFile>
#include <QList>

qint64 bytesWrittenByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}
