#include "data/SaveCoalescer.h"

#include "app/SingleShotTimer.h"
#include "data/SafeSave.h"

#include <QCoreApplication>

#include <algorithm>

SaveCoalescer::SaveCoalescer(int restMs, QObject *parent)
    : QObject(parent)
    , m_restMs(restMs)
    , m_window(SingleShotTimer::create(this))
    , m_sameChange(SingleShotTimer::create(this))
{
    connect(m_window, &SingleShotTimer::timeout, this, &SaveCoalescer::windowEnded);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SaveCoalescer::flush);
}

SaveCoalescer::~SaveCoalescer()
{
    flush();
}

void SaveCoalescer::addFile(const QString &file, Save save)
{
    m_files.append({ file, std::move(save) });
}

bool SaveCoalescer::request(const QString &file)
{
    if (m_retired)
        return false;
    for (File &entry : m_files) {
        if (entry.name != file)
            continue;
        if (m_restMs > 0 && !m_window->isActive()) {
            m_window->start(m_restMs);
            m_sameChange->start(0);
            for (File &other : m_files)
                other.savedAtOnce = false;
        } else if (m_restMs > 0 && (!m_sameChange->isActive() || entry.savedAtOnce)) {
            // Many messages read in one pass of the event loop are still a burst: each file
            // is saved at once only once a window.
            entry.pending = true;
            return true;
        }
        entry.savedAtOnce = true;
        return save(entry);
    }
    return false;
}

void SaveCoalescer::flush()
{
    const SafeSave::WithoutDiskSync fileByFile;
    for (File &entry : m_files) {
        if (entry.pending)
            (void)save(entry);
    }
}

bool SaveCoalescer::save(File &entry)
{
    entry.pending = !entry.save();
    // The disk refused it (full, or read-only for a moment): tried again at the window's
    // end while it refuses, never oftener.
    if (entry.pending && !m_window->isActive())
        m_window->start(windowMs());
    return !entry.pending;
}

int SaveCoalescer::windowMs() const
{
    return m_restMs > 0 ? m_restMs : kRetryWithoutHoldMs;
}

void SaveCoalescer::windowEnded()
{
    const bool anyPending
        = std::any_of(m_files.cbegin(), m_files.cend(), [](const File &f) { return f.pending; });
    if (!anyPending)
        return;
    // What the window's end writes starts a window of its own, so that a steady flood
    // is saved once a window.
    m_window->start(windowMs());
    flush();
}

void SaveCoalescer::retire()
{
    m_retired = true;
    m_window->stop();
    m_sameChange->stop();
    for (File &entry : m_files)
        entry.pending = false;
}
