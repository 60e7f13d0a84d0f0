#include "tests/support/LogCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QList<LogCapture::Entry> g_entries;
QtMessageHandler g_previous = nullptr;

void record(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&g_mutex);
    g_entries.append({ type, text });
}
} // namespace

LogCapture::LogCapture()
{
    clear();
    g_previous = qInstallMessageHandler(record);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    clear();
}

QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker lock(&g_mutex);
    return g_entries;
}

QStringList LogCapture::texts() const
{
    QStringList result;
    for (const Entry &entry : entries())
        result << entry.text;
    return result;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Entry &entry : entries()) {
        if (entry.type == type)
            result << entry.text;
    }
    return result;
}

int LogCapture::count(const QString &text) const
{
    return int(texts().count(text));
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_entries.clear();
}
