#!/usr/bin/env bash
# Starts the display and the bus simulator side by side many times over, with the
# simulator's start moved before and after the display's, and counts the runs in which
# the display never reads the bus: its socket on the data port keeps datagrams queued
# in the kernel (Recv-Q) a few seconds after its start. Everything runs in a private
# network namespace of its own.
#
# Usage: tools/deafcheck.sh [runs]                                     [30]
# Environment (defaults in brackets):
#   ZELVO_BUILD_DIR  build folder holding appZelvo and tools/zelvo-bussim [./build]
#   APP              the display program [$ZELVO_BUILD_DIR/appZelvo]; it is found by
#                    its name, so another build must be named appZelvo too
#   SETTLE           seconds after the display's start before the look [4]
#   RATE             data datagrams a second from the simulator [10]
#   PLATFORM         Qt platform of the display [offscreen]; xcb needs DISPLAY
#   SLOW_BIND        milliseconds every bind() of the display is held up (strace) [0];
#                    it widens the moment between a reader's bind and its first read,
#                    where a datagram must land for the fault to show: with 100 it
#                    shows in nearly every run, without it in about one run in 50
#   KEEP             1: keep the home of every deaf run in KEEP_DIR [0]
#   KEEP_DIR         where kept homes go [the source folder]
# Prints one line a run (offset of the simulator's start, Recv-Q, verdict) and a total;
# exits 1 when any run was deaf or had no socket on the port.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/display_session.sh
source "$here/bench/display_session.sh"
# No screen is needed to see whether the display reads the bus.
PLATFORM=${PLATFORM:-offscreen}
build=${ZELVO_BUILD_DIR:-$here/build}
app=$(realpath "${APP:-$build/appZelvo}")
runs=${1:-30}
settle=${SETTLE:-4}
port=2040

enter_private_network "$@"
begin_session
trap end_session EXIT

start_display() { # home
    local home=$1
    make_device_home "$home"
    (
        cd "$home"
        export_display_environment "$home" ""
        slow=()
        if [ "${SLOW_BIND:-0}" -gt 0 ]; then
            slow=(strace -f -qq -o /dev/null -e trace=bind -e "inject=bind:delay_exit=$((SLOW_BIND * 1000))")
        fi
        exec "${slow[@]}" "$app" >"$home/display.log" 2>&1
    ) &
    display_pid=$!
    pids+=("$display_pid")
}

start_feeder() {
    "$build/tools/zelvo-bussim" --address 127.0.0.1 --port "$port" --rate "${RATE:-10}" \
        --extra-channels 38 >/dev/null &
    feeder_pid=$!
    pids+=("$feeder_pid")
}

# Recv-Q of the display's socket bound to the data port ("-" when it has none). The
# display is found by its name, so that a wrapped program (APP=a script that runs it
# under strace) is found too; only one display runs at a time in this namespace.
queued() {
    ss -uanp "sport = :$port" 2>/dev/null \
        | awk '/"appZelvo"/ && $4 ~ /^0\.0\.0\.0:/ { print $2; found = 1; exit }
               END { if (!found) print "-" }'
}

# The display program's own process id, below a wrapper if there is one.
display_process() {
    ss -uanp "sport = :$port" 2>/dev/null \
        | sed -n 's/.*"appZelvo",pid=\([0-9]*\),.*/\1/p' | head -1
}

deaf=0
missing=0
for run in $(seq "$runs"); do
    home=$work/home-$run
    # Offsets from -0.6 s (simulator first) to +0.6 s (display first), in 0.1-s steps.
    offset_tenths=$(((run * 7) % 13 - 6))
    if [ "$offset_tenths" -le 0 ]; then
        start_feeder
        sleep "$(awk -v t="$offset_tenths" 'BEGIN { printf "%.1f", (0 - t) / 10 }')"
        start_display "$home"
    else
        start_display "$home"
        sleep "$(awk -v t="$offset_tenths" 'BEGIN { printf "%.1f", t / 10 }')"
        start_feeder
    fi
    sleep "$settle"
    # Two looks a short while apart: a reader that reads leaves at most the last few
    # datagrams queued, a deaf one a growing pile.
    first=$(queued)
    sleep 0.5
    second=$(queued)
    program=$(display_process)
    verdict=reads
    if [ "$second" = - ]; then
        verdict="no socket"
        missing=$((missing + 1))
    elif [ "$first" != - ] && [ "$second" -gt 20000 ] && [ "$second" -ge "$first" ]; then
        verdict=DEAF
        deaf=$((deaf + 1))
        [ "${KEEP:-0}" = 1 ] && cp -r "$home" "${KEEP_DIR:-$here}/deaf-home-$run"
    fi
    printf 'run %3d  simulator %+0.1f s  Recv-Q %s -> %s  %s\n' "$run" \
        "$(awk -v t="$offset_tenths" 'BEGIN { printf "%.1f", t / 10 }')" "$first" "$second" "$verdict"
    kill ${program:+"$program"} "$display_pid" "$feeder_pid" 2>/dev/null || true
    wait "$display_pid" "$feeder_pid" 2>/dev/null || true
    pids=()
    rm -rf "$home"
done
echo "$deaf of $runs runs deaf, $missing without a socket on port $port"
[ "$deaf" -eq 0 ] && [ "$missing" -eq 0 ]
