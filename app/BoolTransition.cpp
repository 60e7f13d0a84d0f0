/*
 * Filters a signal transition by the signal's first argument, so one bool-carrying signal can
 * drive two transitions in opposite directions.
 */
#include "app/BoolTransition.h"

#include <QStateMachine>

BoolTransition::BoolTransition(const QObject *sender, const char *signal, bool expected,
                               QState *sourceState)
    : QSignalTransition(sender, signal, sourceState)
    , m_expected(expected)
{
}

bool BoolTransition::eventTest(QEvent *event)
{
    if (!QSignalTransition::eventTest(event))
        return false;
    const auto *signalEvent = static_cast<QStateMachine::SignalEvent *>(event);
    const QList<QVariant> arguments = signalEvent->arguments();
    // A signal with no arguments never fires the transition.
    return !arguments.isEmpty() && arguments.first().toBool() == m_expected;
}
