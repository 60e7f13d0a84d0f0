#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class Backend;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// For the start-up benchmark only: when the environment variable ZELVO_BENCH_FIRST_VALUE
// names a file, the program appends to it the seconds from its process's start to its
// window, to the end of start-up, to the first value the views get, to the first frame on the
// screen, the first with the page's cells, the first that shows a live value in a cell and the
// first in which every cell of the page shows one. Without the variable nothing is created.
class FirstValueProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kVariable = "ZELVO_BENCH_FIRST_VALUE";

    // Watches the engine's window and the values the views get from now on, if the
    // variable asks for it.
    static void attachIfAsked(QQmlApplicationEngine &engine, Backend &backend);

    // When start-up has made and wired every object, if a probe is attached.
    static void noteStartupDone();

    // Seconds since the process started, as the kernel counts it.
    [[nodiscard]] static double secondsSinceProcessStart();

private:
    FirstValueProbe(QQuickWindow *window, QQuickItem *grid, Backend &backend, const QString &file);

    struct Shown
    {
        int cells = 0;
        int live = 0;
    };
    [[nodiscard]] Shown cellsShown() const;
    void note(const QByteArray &what, double seconds);

    static FirstValueProbe *s_attached;

    QQuickItem *m_grid;
    QString m_file;
    // What the next frame to be synchronised shows, seen on the GUI thread before the
    // render thread takes the scene; then what the frame being rendered shows. A frame is
    // counted when it is on the screen.
    std::atomic<int> m_pending { 0 };
    std::atomic<int> m_rendering { 0 };
    std::atomic<int> m_done { 0 };
    int m_cellsDrawn = 0;
};
