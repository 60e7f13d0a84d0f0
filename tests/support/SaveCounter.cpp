/*
 * Opens a non-blocking inotify watch on one folder and, on each count(), reads every queued event
 * into a tally per file name. One overflow event makes every later count unknown.
 */
#include "tests/support/SaveCounter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

SaveCounter::SaveCounter(const QString &folder)
{
    // IN_NONBLOCK makes the read in readEvents() return at once when nothing is queued, instead of
    // blocking the test.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0
        && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                               IN_MOVED_TO | IN_CLOSE_WRITE)
            >= 0)
        return;
    // errno still holds the error of whichever of the two calls failed: a failed init skips the
    // add_watch call.
    m_failure = QStringLiteral("cannot watch %1: %2")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

SaveCounter::~SaveCounter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SaveCounter::count(const QString &name)
{
    if (m_fd < 0)
        return -1;
    readEvents();
    // A name never seen counts 0, through QHash::value; m_overflowed is never cleared, so after an
    // overflow every count stays -1.
    return m_overflowed ? -1 : m_saves.value(name);
}

void SaveCounter::readEvents()
{
    // Aligned for inotify_event so the casts below read whole records; one read may return many
    // events.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        // With the queue empty, the non-blocking read fails (EAGAIN), and that ends the loop.
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // An event without a name (len 0) concerns the watched folder itself and is not
            // counted.
            if (event->mask & IN_Q_OVERFLOW)
                m_overflowed = true;
            else if (event->len > 0)
                ++m_saves[QFile::decodeName(event->name)];
            // A record is the header plus len name bytes, padding included, so this steps to the
            // next record.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
