#pragma once

// Everything the whole program touches, kept away from the machine, for tests that run
// its start-up in their own process: the store's sandbox, the board's sensors, and the
// stand-ins of every input of tools/device_inputs.txt below the home (the serial line
// and the GPIO chips absent, which the program logs and runs on, the sysfs inputs with
// plausible readings, the board's commands first on PATH, the display network on the
// loopback interface). The program's readers take the display network's fixed ports:
// tests using this hold the ctest resource lock "display-ports".

#include "tests/support/FakeBoard.h"
#include "tests/support/StandIns.h"
#include "tests/support/StoreSandbox.h"

class ProgramSandbox
{
public:
    ProgramSandbox() = default;

    StoreSandbox store;
    FakeBoard board { store.home.path() };

private:
    StandIns::Scoped m_standIns { store.home.path() };
};
