# shellcheck shell=bash
# The time a check run as a test (tools/killsave.sh, tools/refusedsaves.sh) gives the
# display to do something: as written, and ZELVO_TEST_TIMEOUT_SCALE times as long where
# that is set, as CTest scales each test's own timeout by it (tests/timeouts). The touch
# check (tools/touchcheck.sh) sets it for its run under strace, which makes the display's
# starts and saves many times slower on a loaded machine. A wait that must stay empty
# ("nothing happened within N s") keeps its meaning scaled. Sourced, not run. The
# variable is read, and a value refused (the sourcing script ends), by the rule that
# docs/development.md states at the touch check, as tests/support/TimeScale.h reads it
# for the tests.
#
#   zelvo_scaled TIME
#
# prints TIME (whole or with a fraction, in any unit) scaled: whole stays whole.

zelvo_time_scale=${ZELVO_TEST_TIMEOUT_SCALE-1}
if ! [[ $zelvo_time_scale =~ ^[1-9][0-9]?[0-9]?$ ]]; then
    echo "ZELVO_TEST_TIMEOUT_SCALE must be a whole number from 1 to 999 written as digits" \
         "with no leading 0, not '$zelvo_time_scale'" >&2
    exit 2
fi

zelvo_scaled() {
    awk -v time="$1" -v scale="$zelvo_time_scale" \
        'BEGIN { t = time * scale; if (t == int(t)) printf "%d\n", t; else printf "%.3f\n", t }'
}
