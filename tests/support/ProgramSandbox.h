#pragma once

// Everything the whole program touches, kept away from the machine, for tests that run
// its start-up in their own process: the store's sandbox, the board's sensors, and the
// microcontroller's serial line and the GPIO chips pointed at paths that do not exist
// (the program logs them as missing and runs on), and the display network on the
// loopback interface. The program's readers take the display network's fixed ports:
// tests using this hold the ctest resource lock "display-ports".

#include "tests/support/FakeBoard.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StoreSandbox.h"

class ProgramSandbox
{
public:
    ProgramSandbox();

    StoreSandbox store;
    FakeBoard board { store.home.path() };

private:
    ScopedEnv m_serial;
    ScopedEnv m_keyChip;
    ScopedEnv m_alarmChip;
    ScopedEnv m_subnet;
};
