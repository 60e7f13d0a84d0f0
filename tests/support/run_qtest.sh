#!/bin/sh
# Runs one Qt Test program for CTest (its command line follows, behind the emulator in
# the cross builds) and ends as the program ends. An end other than 0 is said after the
# program's output: the skip expression of tests/CMakeLists.txt, which in CTest outranks
# the exit code, holds only at the very end of the output, so a test that skipped all it
# had and then did not exit 0 (a crash or an exit after its totals, a leak report that
# says nothing the expression knows) still fails.
#
# The shell's $? cannot tell an end by a signal from an exit code above 128 (255 reads
# as signal 127), so perl, part of every Debian system, reads the wait status itself and
# reports "exit N" or "signal N" on a channel of its own, which the test does not inherit.
{ end=$(perl -MFcntl -e '
    open(my $report, ">&=", 3) or die "run_qtest: no channel for the end: $!\n";
    fcntl($report, F_SETFD, FD_CLOEXEC);
    system { $ARGV[0] } @ARGV;
    print STDERR "run_qtest: cannot run $ARGV[0]: $!\n" if $? == -1;
    print $report ($? == -1 ? "exit 127"
                   : $? & 127 ? "signal " . ($? & 127)
                   : "exit " . ($? >> 8));
' -- "$@" 3>&1 1>&4 4>&-); } 4>&1
case $end in
signal\ *)
    signal=${end#signal }
    echo "run_qtest: the test was ended by signal $signal"
    # The same end for the script, so that CTest names the signal as for the program
    # itself; no core file of the script's own.
    ulimit -c 0
    trap - "$signal"
    kill -s "$signal" $$
    exit $((128 + signal))
    ;;
"exit 0")
    exit 0
    ;;
exit\ *)
    status=${end#exit }
    echo "run_qtest: the test ended with exit code $status"
    exit "$status"
    ;;
*)
    echo "run_qtest: the end of the test is unknown"
    exit 1
    ;;
esac
