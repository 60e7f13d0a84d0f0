#pragma once

#include <QObject>

// A single-shot timer behind a seam. The keypad's repeat, long-press and lock timings
// and the heartbeat watchdog run on it, so that tests can step a fake clock through
// seconds of key holding instead of waiting for them.
class SingleShotTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A timer from the installed factory: a precise QTimer unless a test installed fakes.
    [[nodiscard]] static SingleShotTimer *create(QObject *parent);

    // Counts ms from now; a running timer starts again.
    virtual void start(int ms) = 0;
    void start() { start(interval()); }
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    [[nodiscard]] virtual int interval() const = 0;
    virtual void setInterval(int ms) = 0;
    // Fires every interval until stopped, each deadline counted from the one before, so
    // a late handler does not push the later ones back (the history's sample clocks).
    virtual void setRepeating(bool repeating) = 0;

signals:
    void timeout();
};

class SingleShotTimerFactory
{
public:
    virtual ~SingleShotTimerFactory() = default;
    virtual SingleShotTimer *create(QObject *parent) = 0;

    // Not owned; nullptr restores real timers.
    static void install(SingleShotTimerFactory *factory);
};
