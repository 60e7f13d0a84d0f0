/*
 * Times start-up milestones against the process's own start and appends each as a line to the file
 * the environment variable names. afterAnimating on the GUI thread records what the grid shows in
 * m_pending. afterSynchronizing hands that to m_rendering on the render thread. frameSwapped marks
 * the milestones first seen there in m_done and queues their notes back to the GUI thread. Each
 * milestone is written once, because m_done only gains bits.
 */
#include "app/FirstValueProbe.h"

#include "app/Backend.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <ctime>
#include <unistd.h>

namespace {

// What a frame shows, as bits.
constexpr int kAnyFrame = 1;
// The bits combine: a frame showing cells with every value live is 1|2|4|8 = 15.
constexpr int kCells = 2;
constexpr int kAnyValue = 4;
constexpr int kEveryValue = 8;

double bootSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processStartBootSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    // Without the stat file the start is taken as the first call's time.
    if (!stat.open(QIODevice::ReadOnly))
        return bootSeconds();
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis; the start time is field 22.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The split starts at field 3, so index 19 is field 22. Searching for the last ')' keeps a
    // command name with ')' from shifting the fields. Clock ticks divided by ticks per second give
    // seconds since boot.
    return fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
}

bool hasDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

double FirstValueProbe::secondsSinceProcessStart()
{
    static const double started = processStartBootSeconds();
    return bootSeconds() - started;
}

FirstValueProbe *FirstValueProbe::s_attached = nullptr;

void FirstValueProbe::noteStartupDone()
{
    if (s_attached)
        s_attached->note("start-up done", secondsSinceProcessStart());
}

void FirstValueProbe::attachIfAsked(QQmlApplicationEngine &engine, Backend &backend)
{
    const QString file = qEnvironmentVariable(kVariable);
    if (file.isEmpty())
        return;
    // Only the first root object is probed, and only if it is a window holding an item named
    // gridMain; otherwise nothing is created.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    auto *grid = window ? window->findChild<QQuickItem *>(QStringLiteral("gridMain")) : nullptr;
    if (!grid)
        return;
    // Parented to the window, which destroys it later; the destroyed connection then clears
    // s_attached.
    s_attached = new FirstValueProbe(window, grid, backend, file);
}

FirstValueProbe::FirstValueProbe(QQuickWindow *window, QQuickItem *grid, Backend &backend,
                                 const QString &file)
    : QObject(window)
    , m_grid(grid)
    , m_file(file)
{
    connect(this, &QObject::destroyed, [] { s_attached = nullptr; });
    note("window", secondsSinceProcessStart());
    connect(
        &backend, &Backend::updateCell, this,
        [this] { note("first value received", secondsSinceProcessStart()); },
        Qt::SingleShotConnection);
    // The GUI thread stands still from here until the render thread has taken the scene.
    connect(
        window, &QQuickWindow::afterAnimating, this,
        [this] {
            const Shown shown = cellsShown();
            int seen
                = kAnyFrame | (shown.cells > 0 ? kCells : 0) | (shown.live > 0 ? kAnyValue : 0);
            // Every value needs at least one cell, so an empty page never counts.
            if (shown.cells > 0 && shown.live == shown.cells)
                seen |= kEveryValue;
            m_pending = seen;
            if (seen & kEveryValue)
                m_cellsDrawn = shown.cells;
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::afterSynchronizing, this, [this] { m_rendering = m_pending.load(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            // Only bits not yet reported: with m_done 1 and m_rendering 7, fresh is 6, which notes
            // the page and the first value.
            const int fresh = m_rendering & ~m_done;
            if (fresh == 0)
                return;
            m_done |= fresh;
            // The time is taken at the swap, while the file write is queued to the GUI thread, off
            // the render thread.
            const double at = secondsSinceProcessStart();
            QMetaObject::invokeMethod(
                this,
                [this, fresh, at] {
                    if (fresh & kAnyFrame)
                        note("first frame", at);
                    if (fresh & kCells)
                        note("first frame with the page", at);
                    if (fresh & kAnyValue)
                        note("first value drawn", at);
                    if (fresh & kEveryValue)
                        note("every value (" + QByteArray::number(m_cellsDrawn) + " cells)", at);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

FirstValueProbe::Shown FirstValueProbe::cellsShown() const
{
    Shown shown;
    if (!m_grid->isVisible())
        return shown;
    for (QQuickItem *cell : m_grid->childItems()) {
        // Hidden cells and cells with a negative cellIndex are not part of the page.
        if (!cell->isVisible() || cell->property("cellIndex").toInt() < 0)
            continue;
        ++shown.cells;
        // What every kind of cell shows as its value, unless it is stale.
        if (!cell->property("timedout").toBool()
            && hasDigit(cell->property("dataString").toString()))
            ++shown.live;
    }
    return shown;
}

void FirstValueProbe::note(const QByteArray &what, double seconds)
{
    QFile out(m_file);
    // Opened and closed for each note, so every line is flushed as it is written; a failed open
    // drops the note silently.
    if (out.open(QIODevice::Append | QIODevice::Text))
        out.write(what + ' ' + QByteArray::number(seconds, 'f', 3) + '\n');
}
