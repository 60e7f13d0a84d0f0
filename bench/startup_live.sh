#!/usr/bin/env bash
# Start-up to the first live value, as a sailor sees it: the display program starts on a
# virtual X screen while the bus simulator already streams 50 channels ten times a second,
# with a fresh home whose active page has nine cells of one kind. The program notes
# (ZELVO_BENCH_FIRST_VALUE, read by nothing but benchmarks) the seconds from its
# process's start to its window, to the end of start-up (every object made and wired), to
# the first value the views get, to the first frame on the screen that shows a live value
# in a cell and to the first frame in which all nine do. Everything runs in a private network namespace of its own.
#
# Usage: bench/startup_live.sh [page...]     pages: text bar graph dial mixed (default all)
# Environment (defaults in brackets):
#   ZELVO_BUILD_DIR  build folder holding appZelvo and tools/zelvo-bussim [./build]
#   SIZES            screen sizes [800x480 1280x800]
#   RUNS             starts per page and size; the median is reported [3]
#   DISPLAY_NUMBER   the Xvfb display to use [89]
#   APP              the display program [$ZELVO_BUILD_DIR/appZelvo]; several, separated by
#                    blanks (an older build beside this one), start in turn, so that a
#                    change in the machine's load falls on each alike
#   PLATFORM         the display's Qt platform [xcb]; vnc:size=WxH (with that one size
#                    in SIZES) draws into a screen in memory as linuxfb does on the
#                    32-bit board, with no X server
# The variant's own renderer is used (software on arm32, OpenGL through Mesa on arm64);
# QT_QUICK_BACKEND=software in the environment forces the software renderer. The caches
# a board keeps across starts (QML, shaders, fonts) are shared by the runs, and one start
# before the measured ones fills them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
sizes=${SIZES:-800x480 1280x800}
runs=${RUNS:-3}
display=${DISPLAY_NUMBER:-89}
read -r -a apps <<<"${APP:-$build/appZelvo}"
for i in "${!apps[@]}"; do apps[i]=$(realpath "${apps[i]}"); done
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=(text bar graph dial mixed)
# shellcheck source=bench/display_session.sh
source "$here/bench/display_session.sh"

enter_private_network "$@"
begin_session
trap end_session EXIT

# Without the network time: a display running as root would set the machine's clock from
# it at every start, and the first values do not wait for it.
"$build/tools/zelvo-bussim" --address 127.0.0.1 --port 2040 --rate 10 --extra-channels 38 \
    >/dev/null &
pids+=($!)

# One start: prints the probe's five figures (window, start-up done, received, first
# drawn, all drawn).
start_once() { # page app
    local home=$work/home probe=$work/probe app=$2
    make_home "$here" "$home" "$1"
    rm -f "$probe"
    (
        cd "$home"
        export_display_environment "$home" "$display"
        export XDG_CACHE_HOME=$work/cache ZELVO_BENCH_FIRST_VALUE=$probe
        exec "$app" >"$home/display.log" 2>&1
    ) &
    local pid=$!
    for _ in $(seq 100); do
        grep -q '^every value' "$probe" 2>/dev/null && break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! grep -q '^every value' "$probe" 2>/dev/null; then
        echo "no frame with every value within 10 s; the probe noted:" >&2
        cat "$probe" >&2 2>/dev/null || true
        tail -5 "$home/display.log" >&2
        return 1
    fi
    local window started received drawn every
    window=$(awk '$1 == "window" { print $2 }' "$probe")
    started=$(awk '/^start-up done/ { print $3 }' "$probe")
    received=$(awk '/^first value received/ { print $4 }' "$probe")
    drawn=$(awk '/^first value drawn/ { print $4 }' "$probe")
    every=$(awk '/^every value/ { print $NF }' "$probe")
    echo "$window $started $received $drawn $every"
}

variant=$(sed -n 's/.*cName\[\] = "\(.*\)";/\1/p' "$build/generated/Variant.h")
printf '# %s variant, renderer %s, median of %s starts, seconds from the process start\n' \
    "$variant" "${QT_QUICK_BACKEND:-of the variant}" "$runs"
[ ${#apps[@]} -eq 1 ] || for i in "${!apps[@]}"; do echo "# program $((i + 1)): ${apps[i]}"; done
printf '%-9s %-8s %8s %8s %10s %10s %10s\n' size page window start-up "1st value" "1st drawn" \
    "all drawn"
for size in $sizes; do
    start_xvfb "$display" "$size" "$work"
    for app in "${apps[@]}"; do start_once text "$app" >/dev/null; done
    for page in "${pages[@]}"; do
        for i in "${!apps[@]}"; do : >"$work/runs-$i"; done
        for _ in $(seq "$runs"); do
            # A start that shows no value in time is told and left out of the median.
            for i in "${!apps[@]}"; do start_once "$page" "${apps[i]}" >>"$work/runs-$i" || true; done
        done
        for i in "${!apps[@]}"; do
            printf '%-9s %-8s' "$size" "$page$([ ${#apps[@]} -eq 1 ] || echo " $((i + 1))")"
            for column in 1 2 3 4 5; do
                printf ' %*s' $((column <= 2 ? 8 : 10)) \
                    "$(cut -d' ' -f$column "$work/runs-$i" | median)"
            done
            printf '\n'
        done
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
done
