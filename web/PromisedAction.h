#pragma once

#include <QObject>

#include <functional>

class QTimer;

// An action already answered as done ("Factory reset successful.") that runs a little
// later, so that the reply leaves first. An orderly end of the program that comes in
// between (a quit, SIGTERM) runs it then: what the display said it did, it does.
class PromisedAction : public QObject
{
    Q_OBJECT

public:
    // Runs action delayMs from now, or at the application's aboutToQuit if that comes
    // first, once. Goes with context (a parent) when that is destroyed before.
    static void runLater(int delayMs, QObject *context, std::function<void()> action);

private:
    PromisedAction(int delayMs, QObject *context, std::function<void()> action);
    void run();

    std::function<void()> m_action;
    QTimer *m_delay;
};
