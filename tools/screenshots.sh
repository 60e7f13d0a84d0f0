#!/usr/bin/env bash
# Makes the pictures in docs/ (landscape and portrait) of the display as the board of the
# build's variant shows it, on an 800 by 480 screen: offscreen with Qt Quick's software
# renderer, as the 32-bit board draws; on a variant that draws its graphs through OpenGL
# (arm64), the scenes with graph cells through OpenGL on an X server of their own, as that
# board draws them. The committed pictures come from the default (arm64) build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$here/build}
ZELVO_BUILD_DIR=$build "$here/tools/setup.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
screens=$scratch/screens.json
cat > "$screens" <<'JSON'
{ "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 800, "height": 480,
                 "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 } ] }
JSON
mkdir -m 700 "$scratch/runtime"

# A picture depends on the tree alone: nothing of the caller's environment (the board's
# inputs of tools/device_env.sh, locale, time zone, Qt's and Mesa's variables) reaches a
# drawing, which runs with these variables only.
clean=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime"
       LANG=C.UTF-8 TZ=UTC)
software() {
    "${clean[@]}" QT_QPA_PLATFORM="offscreen:configfile=$screens" QT_QUICK_BACKEND=software "$@"
}
# The offscreen platform has no OpenGL context: Xvfb and Mesa's software rasteriser.
opengl() {
    "${clean[@]}" xvfb-run -a -s "-screen 0 800x480x24" env QT_QPA_PLATFORM=xcb "$@"
}
graphs_renderer=software
grep -q "ZELVO_GRAPH_OPENGL 1" "$build/generated/Variant.h" && graphs_renderer=opengl

shoot() { # picture orientation [scene [theme]]
    local renderer=software
    case ${3:-page} in
        # The scenes whose page shows graph cells.
        kinds | alarm | graphs) renderer=$graphs_renderer ;;
    esac
    draw "$1" $renderer "$build/tools/zelvo_screenshot" "$here/docs/$1" "${@:2}"
}

# The program logs for every picture what it logs at every start, among it what this
# machine lacks (no display-network interface, no PHY registers, no GPIO chip or serial
# line): it goes to a file per picture, shown only when the drawing fails.
logs=$build/screenshots
mkdir -p "$logs"
draw() { # picture command...
    local log=$logs/${1%.png}.log
    if ! "${@:2}" > "$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "screenshots: docs/$1 failed (its whole output: $log)" >&2
        return 1
    fi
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
    # A page of nine graph cells over the six spans with a week of simulated history.
    shoot "screenshot-graphs-$orientation.png" "$orientation" graphs
done

# Every dial face with its needle, at the dial size of a nine-cell page and of a single
# cell filling the screen.
for side in 156 476; do
    draw "dials-$side.png" software "$build/tools/zelvo_dials" "$here/docs/dials-$side.png" "$side"
done
