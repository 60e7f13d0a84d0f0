#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class SingleShotTimer;

// The files that the display network can change in bursts (titles and groups, settings,
// pages and cells) each cost a write, fsyncs and a whole-disk sync per save. They share
// one rest window: the first change after a quiet window is saved at once, as any save
// (each file that one change touches once, until the event loop is back), and the changes
// within the window are saved at its end, all files together. Those are made durable file
// by file (each file and its folder entry fsync'd), without the whole-disk sync. A flood
// thus costs at most one write of each file a window and no whole-disk sync after its
// first change, a single change is never delayed, and a power cut loses at most the last
// window's changes.
//
// A held-back save is still a promise: every orderly end writes what is pending
// (flush(), also on the application's aboutToQuit). A save that fails (a full or
// read-only flash) stays pending, changes made meanwhile join it, and it is tried again at
// each window's end until the disk takes it. Whatever replaces the files as a whole (a
// factory reset) retires the coalescer first, so that nothing pending or later is written
// over it.
class SaveCoalescer : public QObject
{
    Q_OBJECT

public:
    // Writes a file's content as it is at the time of the call; true on success. A file
    // reaches the disk only through it: what holds the content must write nothing on its
    // own (config.ini's settings object is kept clean by SettingsFile).
    using Save = std::function<bool()>;

    // restMs 0: nothing is held back; a failed save is still tried again, after
    // kRetryWithoutHoldMs.
    explicit SaveCoalescer(int restMs, QObject *parent = nullptr);
    static constexpr int kRetryWithoutHoldMs = 1000;
    ~SaveCoalescer() override;

    // A file whose saves are held back; saves at the end of a window go in this order.
    void addFile(const QString &file, Save save);

    // Saves file now, or at the end of the running window. False when a save made now
    // failed, when the file is unknown or when the coalescer is retired.
    bool request(const QString &file);
    // Writes every pending file now; those that fail stay pending.
    void flush();
    // Forgets what is pending and refuses every later request.
    void retire();
    [[nodiscard]] bool retired() const { return m_retired; }

private:
    struct File
    {
        QString name;
        Save save;
        bool pending = false;
        // Saved at once in the change that opened the window.
        bool savedAtOnce = false;
    };

    // Saves entry now; a failure leaves it pending. True on success.
    bool save(File &entry);
    [[nodiscard]] int windowMs() const;
    void windowEnded();

    QList<File> m_files;
    int m_restMs;
    SingleShotTimer *m_window;
    // Runs from the save that opened the window until the event loop is back: the other
    // files of that one change (a page change writes two) are saved at once too.
    SingleShotTimer *m_sameChange;
    bool m_retired = false;
};
