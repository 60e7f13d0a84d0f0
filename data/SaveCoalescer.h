#pragma once

#include <QObject>

#include <functional>

class SingleShotTimer;

// Saves that outside input can ask for again and again (titles from the display network)
// each cost an fsync and a disk sync. The first request saves at once, as before; further
// requests within the rest period are folded into one save at its end, so a flood costs
// at most one save a period and a single change is never delayed. A pending save is made
// before the application quits.
class SaveCoalescer : public QObject
{
    Q_OBJECT

public:
    using Save = std::function<void()>;

    SaveCoalescer(Save save, int restMs, QObject *parent = nullptr);

    void request();
    // Makes a pending save now.
    void flush();
    [[nodiscard]] bool pending() const { return m_pending; }

private:
    void save();

    Save m_save;
    int m_restMs;
    SingleShotTimer *m_rest;
    bool m_pending = false;
};
