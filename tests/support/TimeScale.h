#pragma once

// The time a test gives something that another thread or process, or a timer, must do:
// as written in the untraced run, and ZELVO_TEST_TIMEOUT_SCALE times as long where that is
// set, as CTest scales each test's own timeout by it (tests/timeouts). The touch check
// (tools/touchcheck.sh) sets it for its run of the tests under strace, which makes every
// file call, and with it every start of a program, many times slower on a loaded machine.
// A wait that must stay empty ("nothing happened within N ms") keeps its meaning scaled.
// Aborts on a value CTest would refuse too. tools/time_scale.sh does the same for the
// check scripts run as tests.
[[nodiscard]] int scaledMs(int ms);
