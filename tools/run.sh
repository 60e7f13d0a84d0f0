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
echo "Display home: $ZELVO_HOME (logs in www/logs/event_logs/)"
exec "$build/appZelvo" "$@"
