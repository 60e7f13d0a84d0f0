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

shoot() {
    QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software \
        "$build/tools/zelvo_screenshot" "$here/docs/$1" "${@:2}"
    echo "docs/$1"
}

for orientation in landscape portrait; do
    shoot "screenshot-$orientation.png" "$orientation"
    # Every cell kind, the alarm dialog and the keypad test page, in both themes.
    for scene in kinds alarm test; do
        for theme in light dark; do
            shoot "screenshot-$scene-$theme-$orientation.png" "$orientation" "$scene" "$theme"
        done
    done
    # The menu: the main menu, a dropdown open, a number under edit.
    for view in menu dropdown number; do
        shoot "screenshot-$view-$orientation.png" "$orientation" "$view"
    done
    # The menu frame in the dark theme too.
    shoot "screenshot-menu-dark-$orientation.png" "$orientation" menu dark
    # A warning raised while the menu and the key strip are shown.
    shoot "screenshot-warning-$orientation.png" "$orientation" warning
    # The colour picker (a hue being chosen, the colour choices open), the page-layout
    # preview, the channel selection, the system pages and the event log.
    for view in colour colourlist layout channel eventlog timer statistics about network remote; do
        shoot "screenshot-$view-$orientation.png" "$orientation" "$view"
    done
done

# Every dial face with its needle, at the dial size of a nine-cell page and of a single
# cell filling the screen.
for side in 156 476; do
    QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software \
        "$build/tools/zelvo_dials" "$here/docs/dials-$side.png" "$side"
    echo "docs/dials-$side.png"
done

# A page of nine graph cells over the six spans with a week of simulated history. The
# 64-bit variant draws graphs through OpenGL, which needs an X server (the offscreen
# platform has none); the 32-bit variant draws them with the software renderer.
shoot_graphs() {
    if grep -q "ZELVO_GRAPH_OPENGL 1" "$build/generated/Variant.h"; then
        xvfb-run -a -s "-screen 0 800x480x24" env QT_QPA_PLATFORM=xcb \
            "$build/tools/zelvo_screenshot" "$here/docs/$1" "${@:2}"
    else
        QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software \
            "$build/tools/zelvo_screenshot" "$here/docs/$1" "${@:2}"
    fi
    echo "docs/$1"
}
for orientation in landscape portrait; do
    shoot_graphs "screenshot-graphs-$orientation.png" "$orientation" graphs
done
