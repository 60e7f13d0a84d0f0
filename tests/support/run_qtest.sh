#!/bin/sh
# Runs one Qt Test program for CTest (its command line follows, behind the emulator in
# the cross builds) and ends as the program ends. An end other than 0 is said after the
# program's output: the skip expression of tests/CMakeLists.txt, which in CTest outranks
# the exit code, holds only at the very end of the output, so a test that skipped all it
# had and then did not exit 0 (a crash or an exit after its totals, a leak report that
# says nothing the expression knows) still fails.
"$@"
status=$?
if [ "$status" -gt 128 ]; then
    signal=$((status - 128))
    echo "run_qtest: the test was ended by signal $signal"
    # The same end for the script, so that CTest names the signal as for the program
    # itself; no core file of the script's own.
    ulimit -c 0
    trap - "$signal"
    kill -s "$signal" $$
elif [ "$status" -ne 0 ]; then
    echo "run_qtest: the test ended with exit code $status"
fi
exit "$status"
