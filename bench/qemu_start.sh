#!/usr/bin/env bash
# Start-up of a cross-built board program (tools/cross.sh) under qemu-user on this
# machine: the seconds from starting it to the end of its start-up (every object made and
# wired, which the program notes in $ZELVO_BENCH_FIRST_VALUE), offscreen, in a fresh home
# with the stand-ins of tools/device_env.sh, in a private network namespace. Each run is
# a first start with an empty QML cache and a second start with the cache the first left.
# This measures the emulator on this machine, not the board: that start-up completes
# there, and roughly what it costs in instructions, no more.
#
# Usage: bench/qemu_start.sh [arm64|arm32]     (default arm64)
# Environment (defaults in brackets):
#   ZELVO_CROSS_DIR  the cross builds' folder [./build-cross]
#   RUNS             runs of two starts each; the median and range are reported [5]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
variant=${1:-arm64}
cross=${ZELVO_CROSS_DIR:-$here/build-cross}
runs=${RUNS:-5}
case $variant in
    arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64-static ;;
    arm32) triplet=arm-linux-gnueabihf qemu=qemu-arm-static ;;
    *) echo "qemu_start: unknown variant '$variant' (arm64 or arm32)" >&2; exit 2 ;;
esac
sysroot=$cross/sysroot-$variant
app=$cross/$variant/appZelvo
qt=$sysroot/usr/lib/$triplet/qt6
[ -x "$app" ] || { echo "qemu_start: no $app: run tools/cross.sh $variant first" >&2; exit 1; }
command -v "$qemu" >/dev/null || { echo "qemu_start: $qemu missing (tools/cross.sh installs it)" >&2; exit 1; }
# shellcheck source=bench/display_session.sh
source "$here/bench/display_session.sh"

enter_private_network "$@"
begin_session
trap end_session EXIT

# One start in $work/home: prints the seconds until the program noted the end of its
# start-up, polled every 20 ms.
start_once() {
    local home=$work/home probe=$work/probe begun now
    rm -f "$probe"
    begun=$(date +%s.%N)
    (
        cd "$home"
        export_display_environment "$home" ""
        export QT_QPA_PLATFORM=offscreen ZELVO_BENCH_FIRST_VALUE=$probe
        exec "$qemu" -L "$sysroot" -E "QT_PLUGIN_PATH=$qt/plugins" -E "QML_IMPORT_PATH=$qt/qml" \
            "$app" >"$home/display.log" 2>&1
    ) &
    local pid=$!
    while ! grep -q '^start-up done' "$probe" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "qemu_start: the program ended before its start-up was done:" >&2
            tail -5 "$home/display.log" >&2
            return 1
        fi
        sleep 0.02
    done
    now=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$begun" -v b="$now" 'BEGIN { printf "%.2f\n", b - a }'
}

first=() second=()
for run in $(seq "$runs"); do
    make_device_home "$work/home"
    first+=("$(start_once)")
    second+=("$(start_once)")
    echo "run $run: first start ${first[-1]} s, second ${second[-1]} s"
done
summary() { # label seconds...
    local label=$1
    shift
    printf '%s: median %s s (%s to %s s)\n' "$label" "$(printf '%s\n' "$@" | median)" \
        "$(printf '%s\n' "$@" | sort -g | head -1)" "$(printf '%s\n' "$@" | sort -g | tail -1)"
}
summary "$variant first start" "${first[@]}"
summary "$variant second start" "${second[@]}"
