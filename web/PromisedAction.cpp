/*
 * Runs a deferred action once, at whichever comes first of its single-shot timer or the
 * application's aboutToQuit, and then schedules its own deletion.
 */
#include "web/PromisedAction.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

void PromisedAction::runLater(int delayMs, QObject *context, std::function<void()> action)
{
    new PromisedAction(delayMs, context, std::move(action));
}

PromisedAction::PromisedAction(int delayMs, QObject *context, std::function<void()> action)
    : QObject(context)
    , m_action(std::move(action))
    , m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &PromisedAction::run);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PromisedAction::run);
    m_delay->start(delayMs);
}

void PromisedAction::run()
{
    // Emptying m_action first means a second trigger, the timer after a quit or the reverse,
    // returns here without running the action again.
    const std::function<void()> action = std::exchange(m_action, {});
    if (!action)
        return;
    m_delay->stop();
    deleteLater();
    action();
}
