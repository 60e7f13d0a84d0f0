#!/usr/bin/env bash
# The display's CPU and memory on a busy display network: the bus simulator sends 50
# channels ten times a second while the program shows one page of nine cells of a kind
# on a virtual X screen. After a warm-up the program's CPU time (user + system, from
# /proc) is taken over a fixed window, then its resident and proportional set sizes.
# Everything runs in a private network namespace of its own, so the stream reaches this
# display only.
#
# Usage: bench/stream_load.sh [page...]      pages: text dial bar graph mixed (default all)
# Environment (defaults in brackets):
#   ZELVO_BUILD_DIR  build folder holding appZelvo and tools/zelvo-bussim [./build]
#   SIZE             screen size [800x480]
#   WINDOW           seconds measured per run [60]
#   RUNS             runs per page; the median is reported [3]
#   DISPLAY_NUMBER   the Xvfb display to use [88]
#   HISTORY          1: start with a full week of history for every channel [0]
#   APP              the display program [$ZELVO_BUILD_DIR/appZelvo], e.g. an older build
#   PLATFORM         the display's Qt platform [xcb]; vnc:size=WxH draws into a screen
#                    in memory as linuxfb does on the 32-bit board, with no X server
# Frames a second are counted where perf can place a probe on the window's frameSwapped
# signal (root, uprobes); elsewhere the column shows "-".
# The variant's own renderer is used (software on arm32, OpenGL through Mesa on arm64);
# QT_QUICK_BACKEND=software in the environment forces the software renderer.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/display_session.sh
source "$here/bench/display_session.sh"
build=${ZELVO_BUILD_DIR:-$here/build}
size=${SIZE:-800x480}
window=${WINDOW:-60}
runs=${RUNS:-3}
display=${DISPLAY_NUMBER:-88}
history=${HISTORY:-0}
app=$(realpath "${APP:-$build/appZelvo}")
warmup=5
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=(text dial bar graph mixed)

enter_private_network "$@"
begin_session

# A probe on QQuickWindow::frameSwapped in the Qt Quick library the program loads, named
# after this run so that runs side by side do not share it.
frame_event=""
add_frame_probe() {
    command -v perf >/dev/null && command -v nm >/dev/null || return 0
    local library address name=zelvo_frames_$$
    library=$(ldd "$app" | awk '/libQt6Quick\.so/ { print $3; exit }')
    [ -n "$library" ] || return 0
    library=$(realpath "$library")
    address=$(nm -D "$library" | awk '$3 == "_ZN12QQuickWindow12frameSwappedEv" { print $1 }')
    [ -n "$address" ] || return 0
    perf probe -q -x "$library" --add "$name=0x$address" 2>/dev/null || return 0
    frame_event=$(perf probe -l 2>/dev/null | awk -v n=":$name" 'index($1, n) { print $1; exit }')
}
remove_frame_probe() {
    [ -z "$frame_event" ] || perf probe -q -d "$frame_event" 2>/dev/null || true
}
add_frame_probe
trap 'end_session; remove_frame_probe' EXIT

start_xvfb "$display" "$size" "$work" || exit 1

# Ticks of CPU time (user + system) of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

run_once() { # page
    local home=$work/home-$1
    make_home "$here" "$home" "$1" || exit 2
    if [ "$history" = 1 ]; then
        "$build/tools/zelvo_history" "$home/graphdata.dat"
    fi

    # The display takes up its history once the network has told it the time, and then
    # sets the machine's clock to it; without history it is not told, and leaves the
    # clock alone.
    local clock=()
    [ "$history" = 1 ] && clock=(--wall-clock)
    "$build/tools/zelvo-bussim" --address 127.0.0.1 --port 2040 --rate 10 --extra-channels 38 \
        "${clock[@]}" >/dev/null &
    local feeder=$!
    pids+=("$feeder")
    (
        cd "$home"
        export_display_environment "$home" "$display"
        exec "$app" >"$home/display.log" 2>&1
    ) &
    local display_pid=$!
    pids+=("$display_pid")

    sleep "$warmup"
    local hz before after
    hz=$(getconf CLK_TCK)
    if ! before=$(cpu_ticks "$display_pid" 2>/dev/null); then
        echo "the display ended early; its output:" >&2
        tail -20 "$home/display.log" >&2
        exit 1
    fi
    local frames=-
    if [ -n "$frame_event" ]; then
        perf stat -x, -e "$frame_event" -p "$display_pid" -o "$work/frames" -- sleep "$window" \
            2>/dev/null || sleep "$window"
        frames=$(awk -F, -v w="$window" '$3 ~ /zelvo_frames/ && $1 ~ /^[0-9]+$/ {
            printf "%.1f", $1 / w }' "$work/frames" 2>/dev/null)
        [ -n "$frames" ] || frames=-
    else
        sleep "$window"
    fi
    if ! after=$(cpu_ticks "$display_pid" 2>/dev/null); then
        echo "the display ended early; its output:" >&2
        tail -20 "$home/display.log" >&2
        exit 1
    fi
    # A display that used no CPU at all over the window drew nothing the stream sent.
    if [ $((after - before)) -eq 0 ]; then
        echo "warning: the display ($1 page) used no CPU over the window: it read nothing" >&2
    fi
    local rss pss
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$display_pid/status")
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$display_pid/smaps_rollup")
    kill "$display_pid" "$feeder" 2>/dev/null || true
    wait "$display_pid" "$feeder" 2>/dev/null || true
    awk -v t=$((after - before)) -v hz="$hz" -v w="$window" -v rss="$rss" -v pss="$pss" \
        -v fps="$frames" 'BEGIN { printf "%.2f %.1f %.1f %s\n", t / hz * 60 / w, rss / 1024, pss / 1024, fps }'
}

variant=$(sed -n 's/.*cName\[\] = "\(.*\)";/\1/p' "$build/generated/Variant.h")
printf '# %s variant, %s, renderer %s, %s s a run, median of %s runs, history %s\n' "$variant" \
    "$size" "${QT_QUICK_BACKEND:-of the variant}" "$window" "$runs" "$history"
printf '%-6s %16s %10s %10s %10s\n' page "CPU-s per 60 s" "RSS MiB" "PSS MiB" "frames/s"
for page in "${pages[@]}"; do
    : >"$work/runs"
    for _ in $(seq "$runs"); do run_once "$page" >>"$work/runs"; done
    printf '%-6s %16s %10s %10s %10s\n' "$page" "$(cut -d' ' -f1 "$work/runs" | median)" \
        "$(cut -d' ' -f2 "$work/runs" | median)" "$(cut -d' ' -f3 "$work/runs" | median)" \
        "$(cut -d' ' -f4 "$work/runs" | median)"
done
