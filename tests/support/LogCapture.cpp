/*
 * Captures nest. Each constructor saves the current capture and the installed handler, and the
 * destructor restores both, so captures must end in reverse order of creation. A static handler
 * appends each message, under a mutex, to whichever capture is current. Readers copy the entries
 * under that lock and then filter the copy.
 */
#include "tests/support/LogCapture.h"

#include <QMutexLocker>

namespace {
// The innermost live capture, the only one that handle writes to.
LogCapture *g_capture = nullptr;

QString levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug");
    case QtInfoMsg:
        return QStringLiteral("Info");
    case QtWarningMsg:
        return QStringLiteral("Warning");
    case QtCriticalMsg:
        return QStringLiteral("Critical");
    case QtFatalMsg:
        return QStringLiteral("Fatal");
    }
    // A type outside the switch gets an empty level name.
    return QString();
}
} // namespace

LogCapture::LogCapture()
    : m_outer(g_capture)
{
    g_capture = this;
    // The previous handler is kept only to restore it; messages are not passed on to it.
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = m_outer;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Drops messages when no capture is current.
    if (!g_capture)
        return;
    QMutexLocker lock(&g_capture->m_mutex);
    g_capture->m_entries.append({ type, message });
}

// Returns a copy so callers iterate without holding the mutex while other threads log.
QList<LogCapture::Entry> LogCapture::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

QStringList LogCapture::lines() const
{
    QStringList lines;
    for (const Entry &entry : entries())
        lines << levelName(entry.type) + QStringLiteral(": ") + entry.message;
    return lines;
}

QStringList LogCapture::texts() const
{
    QStringList result;
    for (const Entry &entry : entries())
        result << entry.message;
    return result;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Entry &entry : entries()) {
        if (entry.type == type)
            result << entry.message;
    }
    return result;
}

int LogCapture::count(const QString &message) const
{
    // Counts whole-message matches only, across all levels.
    return int(texts().count(message));
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}
