#pragma once

// The time a test gives something that another thread or process, or a timer, must do:
// as written in the untraced run, and ZELVO_TEST_TIMEOUT_SCALE times as long where that is
// set, as CTest scales each test's own timeout by it (tests/timeouts). The touch check
// (tools/touchcheck.sh) sets it for its run of the tests under strace, which makes every
// file call, and with it every start of a program, many times slower on a loaded machine.
// A wait that must stay empty ("nothing happened within N ms") keeps its meaning scaled.
// The variable is read, and a value refused (the test aborts), by the rule that
// docs/development.md states at the touch check, as tools/time_scale.sh reads it for the
// check scripts and tools/display_check.py for the outside checks.
[[nodiscard]] int scaledMs(int ms);
