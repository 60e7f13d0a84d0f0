#!/usr/bin/env bash
# Sets up, builds and starts the display with its home in ./run-home.
# In a desktop session it opens a window; without one it runs offscreen.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
ZELVO_BUILD_DIR=$build "$here/tools/setup.sh"

export ZELVO_HOME=${ZELVO_HOME:-$here/run-home}
mkdir -p "$ZELVO_HOME"
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
    if [ -n "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
fi
# Nothing of this machine is touched: its serial ports, GPIO lines, I2C buses, sensor
# inputs, network configuration and commands are not the board's. Stand-ins below the
# home take their place (plausible sensor readings, so no warnings), unless named.
# shellcheck source=tools/device_env.sh
source "$here/tools/device_env.sh"
zelvo_device_environment "$ZELVO_HOME" keep
echo "Display home: $ZELVO_HOME (logs in www/logs/event_logs/)"

# A SIGTERM, SIGINT or SIGHUP to this script is passed on to the display (the keypad tool
# ends the display in turn), and the script ends with the display, so that none is left
# running on its own; one that comes before the display starts ends the script. The traps
# stand before anything starts.
bussim_pid='' display_pid='' stop=''
trap '[ -z "$bussim_pid" ] || kill "$bussim_pid" 2>/dev/null || true' EXIT
# shellcheck disable=SC2317 # run by the traps
on_signal() {
    stop=$1
    [ -z "$display_pid" ] || kill -TERM "$display_pid" 2>/dev/null || true
}
trap 'on_signal 129' HUP
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

# The display network of a development machine is its loopback interface, fed by the
# bus simulator (ZELVO_BUSSIM=0 leaves it out, ZELVO_BUSSIM_ARGS adds to its options;
# for a real display network set ZELVO_DISPLAY_SUBNET=172.16.0.0/16).
export ZELVO_DISPLAY_SUBNET=${ZELVO_DISPLAY_SUBNET:-127.0.0.0/8}
if [ "${ZELVO_BUSSIM:-1}" != 0 ]; then
    # Split at spaces and nothing else: no other white space, no file names for a pattern.
    bussim_args=()
    IFS=' ' read -r -d '' -a bussim_args < <(printf '%s' "${ZELVO_BUSSIM_ARGS:-}") || true
    "$build/tools/zelvo-bussim" --address 127.0.0.1 --port 2040 "${bussim_args[@]}" &
    bussim_pid=$!
fi
# On a terminal the keypad tool plays the board's microcontroller: keys typed here
# reach the display as key presses (ZELVO_KEYPAD=0 leaves it out). The display's own
# output then goes to $ZELVO_HOME/display.log.
display=("$build/appZelvo" "$@")
if [ "${ZELVO_KEYPAD:-1}" != 0 ] && [ -t 0 ]; then
    mkdir -p "$(dirname "$ZELVO_SERIAL_DEVICE")"
    echo "Display output: $ZELVO_HOME/display.log"
    display=("$build/tools/zelvo-keypad" --device "$ZELVO_SERIAL_DEVICE"
        --log "$ZELVO_HOME/display.log" -- "${display[@]}")
fi
# A script's job starts with SIGINT and SIGQUIT ignored, which the display would keep:
# it gets them back as a program started by hand has them.
display=(env "--default-signal=INT,QUIT" "${display[@]}")
[ -z "$stop" ] || exit "$stop"
# The terminal stays the display's (or the keypad tool's) input.
"${display[@]}" <&0 &
display_pid=$!
[ -z "$stop" ] || kill -TERM "$display_pid" 2>/dev/null || true
while kill -0 "$display_pid" 2>/dev/null; do
    wait "$display_pid" || true
done
status=0
wait "$display_pid" || status=$?
exit "$status"
