#!/usr/bin/env bash
# Load test of the HTTP control interface: the program as tools/run.sh starts it (bus
# simulator included), on a virtual X screen of the panel's size, hammered by wrk with
# 4 connections asking "fieldjson" over loopback. One address holds at most 8 of the
# display's slots, and wrk, which ends each closed reply with a second reconnect, has a
# few more open than its count for a moment: with 8 or more the display turns those away.
# Meanwhile the screen is captured four times a second; the captures that differ from the
# one before show that the display keeps drawing the simulator's values. The same count
# without load is the baseline.
#
# Usage: bench/web_load.sh [seconds]   (ZELVO_BUILD_DIR as for tools/setup.sh;
#        WEB_LOAD_DISPLAY, default :87, and WEB_LOAD_PORT, default 18080)
# Installs wrk and x11-apps (xwd) when they are missing. As root it runs in a private
# network namespace of its own (only its loopback), so that no other display program on
# the machine's loopback shares its display network or its ports.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-10}
display=${WEB_LOAD_DISPLAY:-:87}
port=${WEB_LOAD_PORT:-18080}
connections=4

missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v xwd >/dev/null || missing+=(x11-apps)
command -v Xvfb >/dev/null || missing+=(xvfb)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -z "${WEB_LOAD_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
    exec env WEB_LOAD_NAMESPACE=1 unshare -n "$0" "$@"
fi
[ -n "${WEB_LOAD_NAMESPACE:-}" ] && ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

setsid Xvfb "$display" -screen 0 800x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
sleep 1

# The README's run command, in a home of its own, on its own port and screen.
DISPLAY=$display ZELVO_HOME=$work/home ZELVO_HTTP_PORT=$port \
    setsid "$here/tools/run.sh" >"$work/run.log" 2>&1 &
pids+=($!)
base=http://127.0.0.1:$port
for _ in $(seq 600); do
    curl -s --max-time 1 "$base/?version=1" | grep -q . && break
    sleep 0.5
done
curl -s --max-time 1 "$base/?version=1" | grep -q . || { cat "$work/run.log"; exit 1; }
sleep 3 # the simulator's values reach the cells

# Distinct screens in a row over the given number of seconds, four captures a second.
screen_changes() {
    local previous="" changes=0 hash
    for _ in $(seq $(($1 * 4))); do
        hash=$(xwd -root -silent -display "$display" | md5sum)
        [ -n "$previous" ] && [ "$hash" != "$previous" ] && changes=$((changes + 1))
        previous=$hash
        sleep 0.25
    done
    echo "$changes"
}

query='fieldjson=%7B%2265%22%3A%7B%22id%22%3A1%7D%2C%2273%22%3A%7B%7D%2C%22uptime%22%3A%7B%7D%7D'
echo "reply: $(curl -s "$base/?$query")"
idle=$(screen_changes "$seconds")
wrk -t2 -c$connections -d"${seconds}s" --latency "$base/?$query" >"$work/wrk.txt" &
wrk_pid=$!
loaded=$(screen_changes "$seconds")
wait "$wrk_pid"
cat "$work/wrk.txt"
echo "screen changes in ${seconds} s (of $((seconds * 4 - 1)) captures): idle $idle, under load $loaded"
