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
# This machine's own serial ports and GPIO lines are not the board's: leave them alone
# unless they are named. The display then logs them as missing and runs on.
export ZELVO_SERIAL_DEVICE=${ZELVO_SERIAL_DEVICE:-$ZELVO_HOME/dev/ttyLP0}
export ZELVO_KEY_GPIO_CHIP=${ZELVO_KEY_GPIO_CHIP:-$ZELVO_HOME/dev/gpiochip-key}
export ZELVO_ALARM_GPIO_CHIP=${ZELVO_ALARM_GPIO_CHIP:-$ZELVO_HOME/dev/gpiochip-alarm}
echo "Display home: $ZELVO_HOME (logs in www/logs/event_logs/)"
exec "$build/appZelvo" "$@"
