#pragma once

// What a fuzz target that runs a real data store needs so that no input reaches the
// fuzzer's machine: a temporary home as $ZELVO_HOME, the stand-ins of the board's inputs
// below it in this process's environment, from the one list that the tests' fixtures
// make them from (tools/device_inputs.txt), and an application end, a disk sync and
// external commands that do nothing. A stand-in that cannot be made ends the fuzzer.

#include "tests/support/StandInList.h"

#include <QString>
#include <QTemporaryDir>

class OffTheMachine
{
public:
    OffTheMachine();
    OffTheMachine(const OffTheMachine &) = delete;
    OffTheMachine &operator=(const OffTheMachine &) = delete;

    [[nodiscard]] QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    // Made after the home, below it.
    StandIns::Scoped m_standIns;
};

// The store reads and writes its files relative to the working directory: the home while
// one lives, then the fuzzer's own again (where it keeps its corpus).
class InHome
{
public:
    explicit InHome(const OffTheMachine &machine);
    ~InHome();
    InHome(const InHome &) = delete;
    InHome &operator=(const InHome &) = delete;

private:
    QString m_previous;
};
