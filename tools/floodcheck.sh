#!/usr/bin/env bash
# Flood check. Starts the display in a temporary home, once per source of repeated log
# lines, drives that source for SECONDS and counts what reaches the log and the disk:
#   statistics  the "Network Statistics" page opened at the desktop keypad while the
#               interface counters cannot be read
#   sensors     a low supply (8.3 V) with the humidity sensor missing
#   peers       HTTP connections from two addresses outside the display subnet
#   titles      channel and group titles in a script the fonts lack (Syriac)
#   settings    settings and pages from the network: lighting levels, the preferred
#               heading source, the bearing mode and a true wind angle that switches
#               the page (the user's pages switch on it)
#   garbage     random datagrams on every receive port: random bytes, and frames and
#               messages of the whole command space (every Fastnet command byte, every
#               native message kind, service and field), but never a factory reset to
#               every display nor the wall clock
#   all         all of them at once
# and reports per source, from a trace of the display's calls (strace), the log lines,
# the whole-disk sync() calls (those that follow log lines and those of saved files
# apart), the writes of each saved file (the renames that put it in place), the fsync()
# and fdatasync() calls, and the logs' growth. The measured window starts once the
# display answers over HTTP and its source is seen to have reached it (its sign in the
# log), so that a slow start on a loaded machine delays the check but never fails it.
# Fails when a source averages more than one line, one whole-disk sync (log syncs and
# save syncs together) or one write of any file a second, or all sources at once more
# than two (a file's writes one more, at the window's edge; in runs shorter than a minute
# the log's burst and steady allowance may come on top of the lines and syncs), or when a
# source's sign never comes.
#
#   tools/floodcheck.sh [-b BUILD] [-a PROGRAM] [-d SECONDS] [-k] [SOURCE...]
#
# BUILD defaults to ./build (built beforehand: tools/setup.sh), PROGRAM to the display of
# BUILD (another build of it can be measured with the same tools), SECONDS to 60.
# -k keeps the home. FLOODCHECK_WAIT (default 300) bounds, in seconds, each wait for the display to
# come up and for a source's sign. Runs only in a private network namespace
# (root, or user namespaces): it floods the display network's ports. Where none can be
# made it says so and exits with 77 (skipped).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build=$PWD/build
app=
seconds=60
keep=0
all_sources=(statistics sensors peers titles settings garbage all)
wait_limit=${FLOODCHECK_WAIT:-300}
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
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
for tool in strace setpriv; do
    command -v $tool > /dev/null || { echo "floodcheck: $tool missing" >&2; exit 2; }
done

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

keypad_pid=
app_pid=
strace_pid=
background=()
# shellcheck source=tools/check_home.sh
source "$here/tools/check_home.sh"
zelvo_check_home floodcheck "$keep" stop_program

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
http_port=8080
export ZELVO_DISPLAY_SUBNET=127.0.0.0/8 ZELVO_HTTP_PORT=$http_port
# shellcheck source=tools/device_env.sh
source "$here/tools/device_env.sh"
# A fresh home for each source (titles, for one, stay in "headings.json"), with the
# devices below it as tools/run.sh points them: nothing of this machine is touched. The
# humidity sensor's bus is missing, as it is under tools/run.sh. The user's pages switch
# on the true wind angle, as a user's may, so that the settings source changes the page.
use_home() { # source
    export ZELVO_HOME=$home/$1
    zelvo_device_environment "$ZELVO_HOME"
    # No interface of this name: its counters cannot be read.
    export ZELVO_NET_STATISTICS_DIR=$ZELVO_HOME/sys/class/net/eth0/statistics
    sensors=$ZELVO_HOME/dev/sensors
    mkdir -p "$ZELVO_HOME/www/logs/event_logs"
    python3 - "$here/config/config.default.json" "$ZELVO_HOME/config.json" <<'PY'
import json, sys
config = json.load(open(sys.argv[1]))
config["contextswitching"].update(enable=True, enprestart=False, switchingvarch=89,
                                  minlimit=60, maxlimit=135)
json.dump(config, open(sys.argv[2], "w"), indent=4)
PY
    log=$ZELVO_HOME/www/logs/event_logs/temp.log
    critical=$ZELVO_HOME/critical.log
}

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# The text added to file $1 since byte $2.
since() { tail -c +"$(($2 + 1))" "$1" 2>/dev/null || true; }
# Up: the configuration handed to every receiver at the end of the start, which is the
# second "Configuration Loaded." after the start-up banner.
is_up() { [ "$(since "$log" "$1" | grep -c 'Configuration Loaded\.')" -ge 2 ]; }

answers() { curl -s -m 2 "http://127.0.0.1:$http_port/?version=1" | grep -q .; }

start_program() { # from-byte
    # The keypad plays the microcontroller and takes its keys from a pipe. The display may
    # not set this machine's clock, whatever a datagram tells it.
    rm -f "$work/keys"
    mkfifo "$work/keys"
    setpriv --inh-caps=-sys_time --bounding-set=-sys_time \
        "$keypad" --device "$ZELVO_SERIAL_DEVICE" --log "$work/display.log" -- "$app" \
        < "$work/keys" > "$work/keypad.log" 2>&1 &
    keypad_pid=$!
    exec {keys}> "$work/keys"
    # However long a loaded machine takes: only a display that ends or never answers fails.
    local deadline=$(( $(date +%s) + wait_limit ))
    while ! is_up "$1" || ! answers; do
        kill -0 "$keypad_pid" 2>/dev/null || { echo "floodcheck: the display ended" >&2; exit 1; }
        [ "$(date +%s)" -lt $deadline ] \
            || { echo "floodcheck: the display did not come up in $wait_limit s" >&2; exit 1; }
        sleep 0.2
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

drive() { # source: starts its flood in the background, lasting until it is stopped
    local lasting=$((seconds + wait_limit))
    case $1 in
        statistics) ;; # opened before
        sensors) ;; # set before the start
        peers)
            python3 "$drive" peers "$lasting" "$target" "$http_port" "${outside[@]}" \
                > "$work/peers.out" &
            background+=($!) ;;
        titles)
            "$bussim" --address 127.0.0.1 --port 2040 --rate 1 --saves 9 \
                --titles $'\xdc\xab\xdc\xa0\xdc\xa1\xdc\x90' > /dev/null &
            background+=($!) ;;
        settings)
            "$bussim" --address 127.0.0.1 --port 2040 --rate 1 --saves 10 --settings > /dev/null &
            background+=($!) ;;
        garbage)
            python3 "$drive" garbage "$lasting" 127.0.0.1 2031 2040 2041 2050 \
                > "$work/garbage.out" &
            background+=($!) ;;
    esac
}
# Proof that the source reached the display: a line it causes at least once (garbage:
# none for sure, being random).
evidence() {
    case $1 in
        statistics) echo 'Failed to open: ' ;;
        sensors) echo 'Low voltage warning' ;;
        peers) echo 'Refused connection from' ;;
        titles) echo 'OpenType support missing' ;;
        settings) echo 'by "Korvel Protocol"' ;;
    esac
}
# Waits until every source of the run has left its sign in the log since byte $1.
wait_for_evidence() { # from-byte source...
    local from=$1 part pattern deadline=$(( $(date +%s) + wait_limit ))
    shift
    for part in "$@"; do
        pattern=$(evidence "$part")
        [ -n "$pattern" ] || continue
        until since "$log" "$from" | grep -q "$pattern"; do
            if [ "$(date +%s)" -ge $deadline ]; then
                echo "no sign of $part in the log within $wait_limit s"
                return
            fi
            sleep 0.2
        done
    done
}

# The calls of a trace: the sync() calls after a log line (the thread's last file opened
# was a log) and the others (saves of files), the fsync() and fdatasync() calls, and the
# renames that put a file in place, by the file's name. Prints "LOG-SYNCS SAVE-SYNCS
# FSYNCS", then "NAME COUNT" per file. A call another thread cut in two ("<unfinished
# ...>", "<... resumed>") is put together again first.
classify_trace() {
    awk '/ <unfinished \.\.\.>$/ { sub(/ <unfinished \.\.\.>$/, ""); cut[$1] = $0; next }
         /^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/ {
             rest = $0; sub(/^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/, "", rest)
             pid = $1; $0 = cut[pid] rest; delete cut[pid] }
         $2 ~ /^openat\(/ { last[$1] = ($0 ~ /event_logs\/|critical\.log|internal\.log/) }
         $2 ~ /^sync\(/ { if (last[$1]) logs++; else other++ }
         $2 ~ /^f(data)?sync\(/ && / = 0$/ { fsyncs++ }
         $2 ~ /^rename(at2?)?\(/ && / = 0$/ {
             n = split($0, quoted, "\""); name = quoted[n - 1]; sub(/.*\//, "", name)
             writes[name]++ }
         END { print logs + 0, other + 0, fsyncs + 0
               for (name in writes) print name, writes[name] }'
}

burst=40           # what a source's first lines may take in a short run: the log's
                   # burst of 5 at each of the few call sites a source reaches ...
steady_per_mille=600 # ... and their steady allowance, lines per 1000 s
limit_for() { # source: lines or syncs allowed in the run, one a second a source (two for
    # all at once); in runs shorter than a minute the budget's burst may come on top
    local per_second=1
    [ "$1" != all ] || per_second=2
    local limit=$((seconds * per_second))
    local budget=$(( burst + (seconds * steady_per_mille + 999) / 1000 + 1 ))
    [ "$seconds" -ge 60 ] || [ $budget -le $limit ] || { echo $budget; return; }
    echo $limit
}

joined() { # separator item...: the items with the separator between them
    local separator=$1 item
    printf '%s' "$2"
    shift 2
    for item in "$@"; do printf '%s%s' "$separator" "$item"; done
}
per_second() { awk -v n="$1" -v s="$seconds" 'BEGIN { printf "%.2f", n / s }'; }
writes_limit_for() { # source: writes of one file allowed in the run, one a second a
    # source (two for all at once), and one more: a window of SECONDS holds as many saves
    # at one a second and one at its edge (or the first save of a burst, written at once)
    local per_second=1
    [ "$1" != all ] || per_second=2
    echo $(( seconds * per_second + 1 ))
}

failures=0
results=()
echo "floodcheck: ${#sources[@]} sources, $seconds s each; program $app; home $home"
for source in "${sources[@]}"; do
    run=("$source")
    [ "$source" = all ] && run=(statistics sensors peers titles settings garbage)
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
    strace -f -qq -e trace=sync,openat,fsync,fdatasync,rename,renameat,renameat2 \
        -o "$work/sync.trace" -p "$app_pid" 2>> "$work/strace.err" &
    strace_pid=$!
    sleep 0.5
    for part in "${run[@]}"; do drive "$part"; done
    missing=$(wait_for_evidence "$from" "${run[@]}")
    log_from=$(size_of "$log")
    critical_from=$(size_of "$critical")
    trace_from=$(grep -c '' "$work/sync.trace" || true)
    sleep "$seconds"
    lines=$(since "$log" "$log_from" | grep -c '' || true)
    tail -n +"$((trace_from + 1))" "$work/sync.trace" | classify_trace > "$work/$source.calls"
    read -r syncs save_syncs fsyncs < "$work/$source.calls"
    grown=$(( $(size_of "$log") - log_from ))
    critical_grown=$(( $(size_of "$critical") - critical_from ))
    since "$log" "$log_from" > "$work/$source.log"
    since "$log" "$from" > "$work/$source.run.log"
    stop_program

    limit=$(limit_for "$source")
    writes_limit=$(writes_limit_for "$source")
    faults=()
    [ -z "$missing" ] || faults+=("$missing")
    if [ "$lines" -gt "$limit" ] || [ $((syncs + save_syncs)) -gt "$limit" ]; then
        faults+=("lines or syncs over $limit in $seconds s")
    fi
    writes=()
    too_often=()
    while read -r name count; do
        writes+=("$name $count ($(per_second "$count")/s)")
        if [ "$count" -gt "$writes_limit" ]; then
            too_often+=("$name")
        fi
    done < <(tail -n +2 "$work/$source.calls" | sort)
    [ ${#too_often[@]} -eq 0 ] \
        || faults+=("$(joined ', ' "${too_often[@]}") written over $writes_limit times in $seconds s")
    verdict=ok
    if [ ${#faults[@]} -gt 0 ]; then
        verdict="FAIL ($(joined '; ' "${faults[@]}"))"
        failures=$((failures + 1))
    fi
    [ ${#writes[@]} -gt 0 ] || writes=(none)
    results+=("$(printf '  %-10s %5d lines %5.2f/s  %5d log syncs + %d syncs of saves %5.2f/s  %5d fsyncs %5.2f/s  writes: %s  log +%d B, critical.log +%d B  %s' \
        "$source" "$lines" "$(per_second "$lines")" "$syncs" "$save_syncs" \
        "$(per_second $((syncs + save_syncs)))" "$fsyncs" "$(per_second "$fsyncs")" \
        "$(joined ', ' "${writes[@]}")" "$grown" "$critical_grown" "$verdict")")
    echo "${results[-1]}"
done

echo "floodcheck: summary ($seconds s a source; the display's log lines, whole-disk syncs, fsyncs and writes of each file, the logs' growth)"
printf '%s\n' "${results[@]}"
if [ $failures -eq 0 ]; then
    echo "  failures: none"
else
    echo "  failures: $failures"
    exit 1
fi
