#pragma once

#include <QSignalTransition>

// A signal transition that fires only when the signal's first argument, taken as a
// bool, equals the expected value: one signal "switch(bool)" drives both ways.
class BoolTransition : public QSignalTransition
{
    Q_OBJECT

public:
    // signal is a signature text as SIGNAL() makes it.
    BoolTransition(const QObject *sender, const char *signal, bool expected,
                   QState *sourceState = nullptr);

    [[nodiscard]] bool expected() const { return m_expected; }

protected:
    bool eventTest(QEvent *event) override;

private:
    bool m_expected;
};
