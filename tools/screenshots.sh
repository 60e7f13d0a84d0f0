#!/usr/bin/env bash
# Makes the screenshots of the running display in docs/ (landscape and portrait), on an
# 800 by 480 offscreen screen with the software renderer of the 32-bit board.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
ZELVO_BUILD_DIR=$build "$here/tools/setup.sh"

screens=$(mktemp --suffix=.json)
trap 'rm -f "$screens"' EXIT
cat > "$screens" <<'JSON'
{ "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 800, "height": 480,
                 "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 } ] }
JSON

for orientation in landscape portrait; do
    QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software \
        "$build/tools/zelvo_screenshot" "$here/docs/screenshot-$orientation.png" "$orientation"
    echo "docs/screenshot-$orientation.png"
    # The menu: the main menu, a dropdown open, a number under edit.
    for view in menu dropdown number; do
        QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software \
            "$build/tools/zelvo_screenshot" "$here/docs/screenshot-$view-$orientation.png" \
            "$orientation" "$view"
        echo "docs/screenshot-$view-$orientation.png"
    done
done

# Every dial face with its needle, at the dial size of a nine-cell page and of a single
# cell filling the screen.
for side in 156 476; do
    QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software \
        "$build/tools/zelvo_dials" "$here/docs/dials-$side.png" "$side"
    echo "docs/dials-$side.png"
done
