#!/usr/bin/env bash
# The touch check: runs the test suite under strace and fails when anything in it, a test,
# the program, the bus simulator, the keypad tool or a script, touched this machine's
# devices or the board's commands rather than their stand-ins (tools/device_inputs.txt):
#
#   - opened, or looked at, a path below /dev or /sys, or the device tree, other than the
#     few that the C library, Qt and Mesa use on any machine (the allowance below);
#   - ran, or tried to run from PATH, a command of the boot loader, of the board or of
#     the power (fw_setenv, networkctl, systemctl, reboot, i2cset, ...) anywhere but in
#     the tests' own folders (the build folder, and a temporary folder of this check's
#     own that is every test's TMPDIR);
#   - set the clock or rebooted.
#
# The attempts count too (a path or a command missing here would be the board's on a
# development board): a test that leaves a stand-in out fails here even on a machine
# without the device.
#
# Usage: tools/touchcheck.sh [-b BUILD] [-j JOBS] [-k] [-- ctest arguments...]
#   -b  build folder [$ZELVO_BUILD_DIR or ./build]
#   -j  tests run at once [the number of processors]
#   -k  keep the trace and the temporary folder
#   ctest arguments choose the tests (default: every test); the flood check, which runs
#   strace itself, cannot run under it and is left out.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
keep=0
jobs=$(nproc)
while getopts b:j:k option; do
    case $option in
    b) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    k) keep=1 ;;
    *)
        echo "usage: tools/touchcheck.sh [-b BUILD] [-j JOBS] [-k] [-- ctest arguments...]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
[ "${1:-}" = -- ] && shift
if ! command -v strace > /dev/null; then
    echo "touchcheck: strace missing (tools/setup.sh installs it)" >&2
    exit 2
fi
build=$(cd "$build" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/touchcheck-XXXXXX")
cleanup() {
    local status=$?
    if [ "$keep" = 1 ] || [ "$status" -ne 0 ]; then
        echo "touchcheck: trace kept in $work"
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
mkdir "$work/tmp"

# The commands of the boot loader, the board and the power: run from the tests' own
# folders (a stand-in), or never.
board_commands=(fw_setenv fw_printenv networkctl systemctl reboot poweroff shutdown halt
    telinit hwclock timedatectl i2cset i2cget i2ctransfer i2cdetect gpioset gpioget gpiomon
    udevadm modprobe insmod rmmod flash_erase flashcp nandwrite swupdate rauc)

# Only the calls that name a file, start a program or set the clock are stopped at; of
# them the trace keeps those that name /dev, /sys, the device tree or a command above
# (a program looks for a command on PATH before it starts it), and every program started,
# with the process tree to tell which test it was.
commands_re=$(IFS='|' && echo "${board_commands[*]}")
calls_re="execve|execveat|clone|clone3|fork|vfork|settimeofday|clock_settime|reboot"
filter="[\"<]/(dev|sys)[/\"<>]|[\"<]/proc/device-tree|/($commands_re)[\">]"
filter+="|^[0-9]+ +(<\\.\\.\\. )?($calls_re)[( ]"
# One strace process stops every file call of every test, so the file-heavy tests run
# many times slower traced: up to 16 times under a load near 30, where tst_logger and
# tst_statemachine took 72 s against their 60. Five times every timeout (tests/timeouts)
# keeps the slowest within a quarter of it there; the untraced runs keep their own. The
# times that tests and check scripts give something inside them take the same scale
# (tests/support/TimeScale.h, tools/time_scale.sh).
timeout_scale=5
start=$(date +%s)
status=0
TMPDIR=$work/tmp ZELVO_TEST_TIMEOUT_SCALE=$timeout_scale \
    strace -f -qq --seccomp-bpf -y -s 1024 -e signal=none \
    -e trace=%file,clone,clone3,fork,vfork,settimeofday,clock_settime,reboot \
    -o "|grep -E '$filter' > '$work/trace'" \
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" -E '^floodcheck$' "$@" \
    || status=$?
echo "touchcheck: the tests ran traced in $(( $(date +%s) - start )) s"

python3 - "$work/trace" "${board_commands[*]}" "$build" "$work" <<'PY' || status=1
import os, re, sys

trace, commands, *own = sys.argv[1:]
BOARD_COMMANDS = set(commands.split())
own = [os.path.realpath(folder) + "/" for folder in own]

# What the C library, Qt, Mesa, the shell tools and the X server of the OpenGL tests use
# on any machine, none of it the board's.
ALLOWED = re.compile(r"""^(
      /dev/(null|zero|full|u?random|tty|ptmx|pts(/\d+)?|shm(/.*)?|fd(/\d+)?|std(in|out|err))
    | /dev/dri(/.*)?                                     # Mesa: the machine's GPU, if any
    | /sys/devices/system/cpu/(online|possible|present)  # the C library's and libuv's CPU count
    | /sys/fs/selinux                                    # libselinux (coreutils, Xvfb): on?
    | /sys/fs/smackfs                                    # libmount (a check's own tmpfs): on?
    | /sys/dev/block/\d+:\d+ | /sys/fs/ext4/[^/]+        # xauth: the file system of its file
)$""", re.X)

line_re = re.compile(r"^(\d+) +(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*)$")
path_re = re.compile(r'"(/[^"]*)"|<(/[^>]*)>')
program = {}   # pid: the program it runs
parent = {}    # pid: the pid that started it
pending = {}   # pid: the program of an execve not yet finished
found = {}     # what was touched: the paths, and the processes (with what started each)

def chain(pid):
    names = []
    while pid is not None and len(names) < 8:
        names.append("{}[{}]".format(program.get(pid, "?"), pid))
        pid = parent.get(pid)
    return " < ".join(names)

def touched(what, path, pid):
    case = found.setdefault(what, ({}, {}))
    case[0].setdefault(path)
    by = chain(pid)
    case[1].setdefault(re.sub(r"\[\d+\]", "", by), by)

for raw in open(trace, errors="replace"):
    match = line_re.match(raw.rstrip("\n"))
    if not match:
        continue
    pid, resumed, call, rest = int(match.group(1)), match.group(2), match.group(3), match.group(4)
    call = call or resumed
    finished = "<unfinished ...>" not in rest
    ended = re.search(r"\)\s+=\s+(.*)$", rest) if finished else None
    result = ended.group(1) if ended else ""
    if call in ("clone", "clone3", "fork", "vfork"):
        child = re.match(r"(\d+)", result)
        if child:
            parent[int(child.group(1))] = pid
            program.setdefault(int(child.group(1)), program.get(pid, "?"))
        continue
    paths = [os.path.normpath(a or b) for a, b in path_re.findall(rest)]
    if call in ("execve", "execveat"):
        target = paths[0] if paths and not resumed else pending.pop(pid, "?")
        if not finished:
            pending[pid] = target
        elif result.startswith("0"):
            program[pid] = os.path.basename(target)
        # The program started counts, not the paths among its arguments.
        paths = [target]
    for path in paths:
        name = os.path.basename(path)
        if name in BOARD_COMMANDS and not path.startswith(tuple(own)):
            touched("the board's command " + name, path, pid)
        elif ((path in ("/dev", "/sys") or path.startswith(("/dev/", "/sys/", "/proc/device-tree")))
              and not ALLOWED.match(path)):
            touched(path, call, pid)
    if call in ("settimeofday", "reboot") or (call == "clock_settime" and "CLOCK_REALTIME" in rest):
        touched("the clock or the power", call, pid)

if found:
    print("touchcheck: the tests touched this machine ({} cases):".format(len(found)))
    for what, (how, by) in sorted(found.items()):
        print("  {} ({})".format(what, ", ".join(how)))
        for name in sorted(by):
            print("      by " + by[name])
    sys.exit(1)
print("touchcheck: nothing of this machine was touched")
PY
exit "$status"
