#!/usr/bin/env bash
# Refused-save check. Starts the display with its home on a small file system of its own
# (a tmpfs in a private mount and network namespace), and changes the page, the lighting
# level and the bearing mode over HTTP while the home is full, and again while it is
# read-only. Then it gives the room back and checks, with no further change:
#   - the last values reach config.json, config.ini and headings.json;
#   - once they are there, no save failure is logged, also not by the next single change;
#   - a change refused, room given back and SIGTERM at once: the value is on disk after
#     the orderly end, and the display ended with status 0.
#
#   tools/refusedsaves.sh [-b BUILD] [-k]
#
# BUILD defaults to ./build (built beforehand: tools/setup.sh); -k keeps a copy of the
# home. Exits 77 (skipped) where no private mount namespace can be made (it needs root).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build=$PWD/build
keep=0
usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while getopts "b:kh" option; do
    case $option in
        b) build=$(cd "$OPTARG" && pwd) ;;
        k) keep=1 ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] || usage

app=$build/appZelvo
[ -x "$app" ] || { echo "refusedsaves: $app missing (build first: tools/setup.sh)" >&2; exit 2; }

# A bound on waits, never a measure: the unit tests time the window with a clock of their own.
# Traced, it and every wait below are the time scale longer (tools/time_scale.sh).
# shellcheck source=tools/time_scale.sh
source "$here/tools/time_scale.sh"
wait_s=$(zelvo_scaled 30)
# The display's answer to one request.
answer_s=$(zelvo_scaled 5)
# Past the one-second window of held-back saves, so that the saves it held are tried.
window_s=$(zelvo_scaled 1.5)

# Mounts of our own that nothing else sees, and the display's ports to ourselves.
if [ -z "${REFUSEDSAVES_NS:-}" ]; then
    if unshare -m -n --propagation private true 2>/dev/null; then
        exec env REFUSEDSAVES_NS=1 unshare -m -n --propagation private "$0" -b "$build" \
            $([ $keep = 1 ] && echo -k)
    fi
    echo "refusedsaves: skipped: no private mount namespace can be made here" >&2
    exit 77
fi
ip link set lo up

program_pid=
stop_all() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
    wait 2>/dev/null
    # The small file system goes with the namespace: what a look needs is copied to the
    # folder beneath it, which is the home the end names.
    cp -a "$home/." "$work/home" 2>/dev/null
    umount -l "$home" 2>/dev/null
    cp -a "$work/home/." "$home" 2>/dev/null && rm -rf "$work/home"
}
# shellcheck source=tools/check_home.sh
source "$here/tools/check_home.sh"
zelvo_check_home refusedsaves "$keep" stop_all
mount -t tmpfs -o size=16m,mode=0755 refusedsaves "$home"

export ZELVO_HOME=$home QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
export ZELVO_DISPLAY_SUBNET=127.0.0.0/8 ZELVO_HTTP_PORT=18080
mkdir -m 700 "$XDG_RUNTIME_DIR"
# shellcheck source=tools/device_env.sh
source "$here/tools/device_env.sh"
zelvo_device_environment "$home"
log=$home/www/logs/event_logs/temp.log
filler=$home/.filler

failures=0
fail() { failures=$((failures + 1)); echo "refusedsaves: FAIL: $*" >&2; }
log_size() { stat -c %s "$log" 2>/dev/null || echo 0; }
log_since() { tail -c +"$(($1 + 1))" "$log" 2>/dev/null || true; }
# A display that ended by itself ends the check at once, with its status and last lines.
running() {
    [ -z "$program_pid" ] && return
    kill -0 "$program_pid" 2>/dev/null && return
    local status=0
    wait "$program_pid" || status=$?
    program_pid=
    fail "the display ended by itself, status $status:
$(tail -n 20 "$work/display.out"; log_since 0 | tail -n 20)"
    exit 1
}
ask() {
    running
    curl -s -m "$answer_s" "http://127.0.0.1:$ZELVO_HTTP_PORT/?$1" > /dev/null || fail "no answer to ?$1"
}
fill() {
    dd if=/dev/zero of="$filler" bs=64k 2>/dev/null || true
    [ "$(df --output=avail "$home" | tail -1)" -eq 0 ] || fail "the home did not fill up"
}
# Any one of the files holds the lighting level, page or bearing mode's letter.
holds_any() {
    grep -qx "Lighting%20Level=$1" "$home/config.ini" \
        || grep -qx "Current%20Page=$2" "$home/config.ini" \
        || grep -q "\"activepage\": $2\b" "$home/config.json" \
        || grep -q "\"Heading %$3\"" "$home/headings.json"
}
# The files hold: lighting level, page, and the bearing mode's letter in the titles.
holds() {
    grep -qx "Lighting%20Level=$1" "$home/config.ini" \
        && grep -qx "Current%20Page=$2" "$home/config.ini" \
        && [ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["activepage"])' \
                "$home/config.json" 2>/dev/null)" = "$2" ] \
        && grep -q "\"Heading %$3\"" "$home/headings.json"
}
on_disk() { # what, lighting, page, bearing letter
    local deadline=$((SECONDS + wait_s))
    until holds "$2" "$3" "$4"; do
        running
        [ $SECONDS -lt $deadline ] || break
        sleep 0.1
    done
    holds "$2" "$3" "$4" || fail "$1: the files do not hold lighting $2, page $3, bearings %$4:
$(grep -E 'Lighting|Page' "$home/config.ini"; grep -o '"activepage": [0-9]*' "$home/config.json"; grep -o '"Heading %.\"' "$home/headings.json")"
}

"$app" > "$work/display.out" 2>&1 &
program_pid=$!
deadline=$((SECONDS + 4 * wait_s))
until curl -s -m 1 "http://127.0.0.1:$ZELVO_HTTP_PORT/?version=1" > /dev/null; do
    kill -0 "$program_pid" 2>/dev/null || { fail "the display ended at start"; exit 1; }
    [ $SECONDS -lt $deadline ] || { fail "the display did not answer HTTP"; exit 1; }
    sleep 0.1
done
sleep "$window_s"

echo "refusedsaves: the home full: lighting 4, page 1, true bearings"
fill
ask lighting=4
ask page=1
ask bearingmode=true
sleep "$window_s"
running
holds_any 4 1 T && fail "a save went through on a full home"

echo "refusedsaves: the home read-only: lighting 2, page 2"
mount -o remount,ro "$home" || fail "the home could not be made read-only"
ask lighting=2
ask page=2
sleep "$window_s"
running
holds_any 2 2 T && fail "a save went through on a read-only home"

echo "refusedsaves: room again, no change made"
mount -o remount,rw "$home"
rm -f "$filler"
on_disk "once the room is back" 2 2 T
# A save refused just before the room came back may log its line just after; from here on
# every line is of a save made with room.
from=$(log_size)
echo "refusedsaves: a single change after a quiet window: lighting 1"
sleep "$window_s"
ask lighting=1
on_disk "the next change" 1 2 T
failed=$(log_since "$from" | grep -i 'failed to save' || true)
[ -z "$failed" ] || fail "failure lines after the room came back:
$failed"

echo "refusedsaves: refused, room given back and SIGTERM at once: lighting 4"
sleep "$window_s"
fill
ask lighting=4
rm -f "$filler"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
[ $status -eq 0 ] || fail "the display ended with status $status"
on_disk "after the orderly end" 4 2 T

if [ $failures -gt 0 ]; then
    echo "refusedsaves: $failures failures" >&2
    exit 1
fi
echo "refusedsaves: passed"
