#!/usr/bin/env bash
# Flood check. Starts the display in a temporary home, once per source of repeated log
# lines, drives that source for SECONDS and counts what reaches the log and the disk:
#   statistics  the "Network Statistics" page opened at the desktop keypad while the
#               interface counters cannot be read
#   sensors     a low supply (8.3 V) with the humidity sensor missing
#   peers       HTTP connections from two addresses outside the display subnet
#   titles      channel and group titles in a script the fonts lack (Syriac)
#   garbage     random datagrams on every receive port
#   all         all of them at once
# and reports per source the log lines a second, the sync() calls a second that follow
# log lines (strace; the syncs of saved files, titles for one, are counted apart) and the
# logs' growth. Fails when a source averages more than one line or one sync a second, log
# syncs and save syncs together (in runs shorter than a minute: more than the log's burst
# and steady allowance), or
# when a source run alone leaves no sign in the log that it reached the display.
#
#   tools/floodcheck.sh [-b BUILD] [-a PROGRAM] [-d SECONDS] [-k] [SOURCE...]
#
# BUILD defaults to ./build (built beforehand: tools/setup.sh), PROGRAM to the display of
# BUILD (another build of it can be measured with the same tools), SECONDS to 60.
# -k keeps the home. Runs only in a private network namespace (root, or user
# namespaces): it floods the display network's ports. Where none can be made it says so
# and exits with 77 (skipped).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build=$PWD/build
app=
seconds=60
keep=0
all_sources=(statistics sensors peers titles garbage all)
usage() { sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while getopts "b:a:d:kh" option; do
    case $option in
        b) build=$(cd "$OPTARG" && pwd) ;;
        a) app=$(realpath "$OPTARG") ;;
        d) seconds=$OPTARG ;;
        k) keep=1 ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
sources=("$@")
[ ${#sources[@]} -gt 0 ] || sources=("${all_sources[@]}")
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage
for source in "${sources[@]}"; do
    [[ " ${all_sources[*]} " == *" $source "* ]] || usage
done

if [ -z "$app" ]; then
    app=$build/appZelvo
    [ -x "$build/app/appZelvo" ] && app=$build/app/appZelvo
fi
bussim=$build/tools/zelvo-bussim
keypad=$build/tools/zelvo-keypad
drive=$here/tools/floodcheck_drive.py
for program in "$app" "$bussim" "$keypad"; do
    [ -x "$program" ] || { echo "floodcheck: $program missing (build first: tools/setup.sh)" >&2; exit 2; }
done
command -v strace > /dev/null || { echo "floodcheck: strace missing" >&2; exit 2; }

# A network of our own: the floods go to the display network's ports, and the refused
# peers need addresses outside its subnet.
if [ -z "${FLOODCHECK_NETNS:-}" ]; then
    for flags in -n -rn; do
        if unshare $flags true 2>/dev/null; then
            exec env FLOODCHECK_NETNS=1 unshare $flags "$0" -b "$build" -a "$app" -d "$seconds" \
                $([ $keep = 1 ] && echo -k) "${sources[@]}"
        fi
    done
    echo "floodcheck: skipped: no private network namespace could be made" >&2
    exit 77
fi
ip link set lo up
# The display listens on every address; the peers come from two others, all on lo.
target=10.99.0.1
outside=(10.99.0.2 10.99.0.3)
for address in "$target" "${outside[@]}"; do ip addr add "$address/32" dev lo; done

home=$(mktemp -d "${TMPDIR:-/tmp}/floodcheck.XXXXXX")
work=$home.work
mkdir -p "$work"
keypad_pid=
app_pid=
strace_pid=
background=()
cleanup() {
    local status=$?
    set +e
    stop_program
    if [ $keep = 1 ] || [ $status -ne 0 ]; then
        echo "floodcheck: home kept in $home (notes in $work)"
    else
        rm -rf "$home" "$work"
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ZELVO_DISPLAY_SUBNET=127.0.0.0/8 ZELVO_HTTP_PORT=8080
# A fresh home for each source (titles, for one, stay in "headings.json"), with the
# devices below it as tools/run.sh points them: nothing of this machine is touched. The
# humidity sensor's bus is missing, as it is under tools/run.sh.
use_home() { # source
    export ZELVO_HOME=$home/$1
    export ZELVO_SERIAL_DEVICE=$ZELVO_HOME/dev/ttyLP0
    export ZELVO_KEY_GPIO_CHIP=$ZELVO_HOME/dev/gpiochip-key
    export ZELVO_ALARM_GPIO_CHIP=$ZELVO_HOME/dev/gpiochip-alarm
    export ZELVO_I2C_DEVICE=$ZELVO_HOME/dev/i2c-sensor
    # No interface of this name: its counters cannot be read.
    export ZELVO_NET_STATISTICS_DIR=$ZELVO_HOME/sys/class/net/eth0/statistics
    sensors=$ZELVO_HOME/dev/sensors
    mkdir -p "$sensors" "$ZELVO_HOME/www/logs/event_logs"
    echo 1300 > "$sensors/in_voltage0_raw" # 12 V
    echo 0 > "$sensors/in_voltage1_raw"
    echo 45000 > "$sensors/cpu_temp1_input"
    echo 40000 > "$sensors/pmic_temp1_input"
    export ZELVO_VOLTAGE_PATH=$sensors/in_voltage0_raw
    export ZELVO_HARDWARE_VERSION_PATH=$sensors/in_voltage1_raw
    export ZELVO_CPU_TEMP_PATH=$sensors/cpu_temp1_input
    export ZELVO_PMIC_TEMP_PATH=$sensors/pmic_temp1_input
    log=$ZELVO_HOME/www/logs/event_logs/temp.log
    critical=$ZELVO_HOME/critical.log
}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# The text added to file $1 since byte $2.
since() { tail -c +"$(($2 + 1))" "$1" 2>/dev/null || true; }
# Up: the configuration handed to every receiver at the end of the start, which is the
# second "Configuration Loaded." after the start-up banner.
is_up() { [ "$(since "$log" "$1" | grep -c 'Configuration Loaded\.')" -ge 2 ]; }

start_program() { # from-byte
    # The keypad plays the microcontroller and takes its keys from a pipe.
    rm -f "$work/keys"
    mkfifo "$work/keys"
    "$keypad" --device "$ZELVO_SERIAL_DEVICE" --log "$work/display.log" -- "$app" \
        < "$work/keys" > "$work/keypad.log" 2>&1 &
    keypad_pid=$!
    exec {keys}> "$work/keys"
    local deadline=$(( $(date +%s) + 60 ))
    while ! is_up "$1"; do
        [ "$(date +%s)" -lt $deadline ] && kill -0 "$keypad_pid" 2>/dev/null \
            || { echo "floodcheck: the display did not come up" >&2; exit 1; }
        sleep 0.1
    done
    app_pid=$(cat "/proc/$keypad_pid/task/$keypad_pid/children" 2>/dev/null | awk '{print $1}')
    [ -n "$app_pid" ] || { echo "floodcheck: the display's process not found" >&2; exit 1; }
}
stop_program() {
    local pid
    for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${background[@]}"; do wait "$pid" 2>/dev/null || true; done
    background=()
    if [ -n "$strace_pid" ]; then
        kill "$strace_pid" 2>/dev/null || true
        wait "$strace_pid" 2>/dev/null || true
        strace_pid=
    fi
    if [ -n "$keypad_pid" ]; then
        exec {keys}>&- 2>/dev/null || true
        kill "$keypad_pid" 2>/dev/null || true
        wait "$keypad_pid" 2>/dev/null || true
        keypad_pid=
        app_pid=
    fi
}
keys() { # keys typed at the keypad, one at a time
    local key
    for key in "$@"; do printf '%s' "$key" >&"$keys"; sleep 0.4; done
}

drive() { # source: starts its flood in the background
    case $1 in
        statistics) ;; # opened before
        sensors) ;; # set before the start
        peers)
            python3 "$drive" peers "$seconds" "$target" 8080 "${outside[@]}" > "$work/peers.out" &
            background+=($!) ;;
        titles)
            "$bussim" --address 127.0.0.1 --port 2040 --rate 1 --saves 9 \
                --titles $'\xdc\xab\xdc\xa0\xdc\xa1\xdc\x90' > /dev/null &
            background+=($!) ;;
        garbage)
            python3 "$drive" garbage "$seconds" 127.0.0.1 2031 2040 2041 2050 > "$work/garbage.out" &
            background+=($!) ;;
    esac
}
# Proof that the source reached the display: a line it causes at least once.
evidence() {
    case $1 in
        statistics) echo 'Failed to open: ' ;;
        sensors) echo 'Low voltage warning' ;;
        peers) echo 'Refused connection from' ;;
        titles) echo 'OpenType support missing' ;;
        garbage) echo 'Fastnet\|datagram\|Unknown' ;;
    esac
}

# The sync() calls of the trace: those after a log line (the thread's last file opened
# was a log) and the others (saves of files); prints both counts.
classify_syncs() {
    awk '/^[0-9]+ +openat\(/ { last[$1] = ($0 ~ /event_logs\/|critical\.log|internal\.log/) }
         /^[0-9]+ +sync\(/ { if (last[$1]) logs++; else other++ }
         END { print logs + 0, other + 0 }'
}

burst=20           # the log writer's burst ...
steady_per_mille=500 # ... and its steady allowance, lines per 1000 s
limit_for() { # lines or syncs allowed in the run: one a second, the budget's burst in short runs
    local budget=$(( burst + (seconds * steady_per_mille + 999) / 1000 + 1 ))
    [ "$seconds" -ge 60 ] || [ $budget -le "$seconds" ] || { echo $budget; return; }
    echo "$seconds"
}

per_second() { awk -v n="$1" -v s="$seconds" 'BEGIN { printf "%.2f", n / s }'; }

failures=0
results=()
echo "floodcheck: ${#sources[@]} sources, $seconds s each; program $app; home $home"
for source in "${sources[@]}"; do
    run=("$source")
    [ "$source" = all ] && run=(statistics sensors peers titles garbage)
    use_home "$source"
    if [[ " ${run[*]} " == *" sensors "* ]]; then echo 900 > "$sensors/in_voltage0_raw"; fi # 8.3 V
    from=$(size_of "$log")
    start_program "$from"
    # The page is opened first, so that the run measures its refreshes: Main Menu, down
    # to System, into it, down to Network Statistics, open it.
    if [[ " ${run[*]} " == *" statistics "* ]]; then keys m d d d d m d m; fi
    # The last lines of the start settle.
    sleep 2
    : > "$work/sync.trace"
    strace -f -qq -e trace=sync,openat -o "$work/sync.trace" -p "$app_pid" 2>> "$work/strace.err" &
    strace_pid=$!
    sleep 0.5
    log_from=$(size_of "$log")
    critical_from=$(size_of "$critical")
    trace_from=$(grep -c '' "$work/sync.trace" || true)
    for part in "${run[@]}"; do drive "$part"; done
    sleep "$seconds"
    lines=$(since "$log" "$log_from" | grep -c '' || true)
    read -r syncs save_syncs < <(tail -n +"$((trace_from + 1))" "$work/sync.trace" | classify_syncs)
    grown=$(( $(size_of "$log") - log_from ))
    critical_grown=$(( $(size_of "$critical") - critical_from ))
    since "$log" "$log_from" > "$work/$source.log"
    since "$log" "$from" > "$work/$source.run.log"
    stop_program

    limit=$(limit_for)
    verdict=ok
    # All at once, the burst goes to whichever source comes first: each source shows
    # itself in its own run.
    [ "$source" = all ] && run=()
    for part in "${run[@]}"; do
        pattern=$(evidence "$part")
        [ -z "$pattern" ] || grep -q "$pattern" "$work/$source.run.log" || [ "$part" = garbage ] \
            || { verdict="FAIL (no sign of $part in the log)"; }
    done
    if [ "$lines" -gt "$limit" ] || [ $((syncs + save_syncs)) -gt "$limit" ]; then
        verdict="FAIL (over $limit in $seconds s)"
    fi
    [ "$verdict" = ok ] || failures=$((failures + 1))
    results+=("$(printf '  %-10s %6d lines %6.2f/s  %6d log syncs %6.2f/s  (+%d syncs of saves)  log +%d B, critical.log +%d B  %s' \
        "$source" "$lines" "$(per_second "$lines")" "$syncs" \
        "$(per_second "$syncs")" "$save_syncs" "$grown" "$critical_grown" "$verdict")")
    echo "${results[-1]}"
done

echo "floodcheck: summary ($seconds s a source; lines and sync() calls of the display, logs' growth)"
printf '%s\n' "${results[@]}"
if [ $failures -eq 0 ]; then
    echo "  failures: none"
else
    echo "  failures: $failures"
    exit 1
fi
