#!/usr/bin/env bash
# Kill-during-save check. Starts the display in a temporary home while the bus simulator
# makes it save titles, settings and pages from the display network, kills it with
# SIGKILL at a random moment (start-up included), checks every file, restarts it and
# checks that it comes up on the user's files with no leftovers, then ends it in order. N
# times.
#
#   tools/killsave.sh [-b BUILD] [-s SEED] [-d MAX_DELAY_MS] [-r SAVES_A_SECOND]
#                     [-t RESTART_LIMIT_MS] [-k] [N]
#
# N defaults to 50, BUILD to ./build (built beforehand: tools/setup.sh), the kill delay
# to 0-4000 ms, the restart limit to 10000 ms (times ZELVO_TEST_TIMEOUT_SCALE where that
# is set, as every wait here). -k keeps the home. Runs in a private network namespace
# where it can (root, or user namespaces); otherwise on the shared loopback. Nothing
# leaves the loopback interface.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

runs=50
build=$PWD/build
seed=$(( $(date +%s) % 32768 ))
max_delay_ms=4000
save_rate=25
keep=0
restart_limit_ms=10000 # a restart slower than this fails
up_timeout_ms=45000    # beyond a 30-s stale settings lock: a start not up by then is given up
usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
while getopts "b:s:d:r:t:kh" option; do
    case $option in
        b) build=$(cd "$OPTARG" && pwd) ;;
        s) seed=$OPTARG ;;
        d) max_delay_ms=$OPTARG ;;
        r) save_rate=$OPTARG ;;
        t) restart_limit_ms=$OPTARG ;;
        k) keep=1 ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
runs=${1:-$runs}
[[ $runs =~ ^[1-9][0-9]*$ && $seed =~ ^[0-9]+$ && $max_delay_ms =~ ^[0-9]+$
   && $restart_limit_ms =~ ^[0-9]+$ && $save_rate =~ ^[0-9]+([.][0-9]+)?$ ]] || usage

app=$build/appZelvo
[ -x "$build/app/appZelvo" ] && app=$build/app/appZelvo
bussim=$build/tools/zelvo-bussim
for program in "$app" "$bussim"; do
    [ -x "$program" ] || { echo "killsave: $program missing (build first: tools/setup.sh)" >&2; exit 2; }
done

# A network of our own: the program binds the display network's fixed ports, and a
# unicast datagram reaches only one of the sockets bound to a port, so a test or a
# display running beside would take some of the storm (and it ours).
network="private network namespace"
if [ -z "${KILLSAVE_NETNS:-}" ]; then
    for flags in -n -rn; do
        if unshare $flags true 2>/dev/null; then
            exec env KILLSAVE_NETNS=1 unshare $flags "$0" -b "$build" -s "$seed" -d "$max_delay_ms" \
                -r "$save_rate" -t "$restart_limit_ms" $([ $keep = 1 ] && echo -k) "$runs"
        fi
    done
    network="shared loopback (no private network namespace could be made)"
    echo "killsave: warning: $network" >&2
else
    ip link set lo up
fi
# Traced, every wait is the time scale longer (tools/time_scale.sh); only here, after the
# script has run itself again in its namespace with the limit as given.
# shellcheck source=tools/time_scale.sh
source "$here/tools/time_scale.sh"
restart_limit_ms=$(zelvo_scaled "$restart_limit_ms")
up_timeout_ms=$(zelvo_scaled "$up_timeout_ms")
checker_timeout_s=$(zelvo_scaled 60)

program_pid=
bussim_pid=
stop_all() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
    [ -n "$bussim_pid" ] && kill "$bussim_pid" 2>/dev/null
    [ -n "${checker_PID:-}" ] && kill "$checker_PID" 2>/dev/null
    wait $program_pid $bussim_pid ${checker_PID:-} 2>/dev/null
}
# shellcheck source=tools/check_home.sh
source "$here/tools/check_home.sh"
zelvo_check_home killsave "$keep" stop_all

export ZELVO_HOME=$home QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ZELVO_DISPLAY_SUBNET=127.0.0.0/8
# Devices below the home, as tools/run.sh points them: nothing of this machine is touched.
# shellcheck source=tools/device_env.sh
source "$here/tools/device_env.sh"
zelvo_device_environment "$home"
log=$home/www/logs/event_logs/temp.log
check=$here/tools/killsave_check.py

now_ms() { date +%s%3N; }
log_size() { stat -c %s "$log" 2>/dev/null || echo 0; }
# The log written since byte $1.
log_since() { tail -c +"$(($1 + 1))" "$log" 2>/dev/null || true; }
# Up: the configuration handed to every receiver at the end of the start, which is the
# second "Configuration Loaded." after the start-up banner.
is_up() { [ "$(log_since "$1" | grep -c 'Configuration Loaded\.')" -ge 2 ]; }

start_program() {
    "$app" > /dev/null 2>&1 &
    program_pid=$!
}
stop_program() {
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}
# Whether the program still runs: one that has ended stays a zombie until waited for, and
# kill -0 still finds that.
is_running() {
    local stat
    stat=$(cat "/proc/$program_pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}
# Ends the restarted program in order, as a service stop does. A SIGKILL as soon as it is
# up could fall inside a save of its own on a loaded machine, and leave the lock or copy
# that the next start removes, as designed, for the check to find; an orderly end finishes
# the save. One that does not end by then is killed, a failure.
end_program() {
    local deadline=$(( $(now_ms) + up_timeout_ms ))
    kill -TERM "$program_pid" 2>/dev/null || true
    while is_running; do
        if [ "$(now_ms)" -ge $deadline ]; then
            record_failure "no orderly end" "still running $up_timeout_ms ms after SIGTERM"
            break
        fi
        sleep 0.02
    done
    stop_program
}
# Waits until the program is up; prints the milliseconds it took, or nothing.
wait_up() {
    local from=$1 started=$2 deadline=$(( $2 + up_timeout_ms ))
    while [ "$(now_ms)" -lt $deadline ]; do
        if is_up "$from"; then echo $(( $(now_ms) - started )); return; fi
        kill -0 "$program_pid" 2>/dev/null || return
        sleep 0.02
    done
}

declare -A failed_by_kind
failures=0
record_failure() { # kind, detail
    failures=$((failures + 1))
    failed_by_kind[$1]=$(( ${failed_by_kind[$1]:-0} + 1 ))
    echo "killsave: run $run: $1: $2" >&2
}
coproc checker { python3 "$check"; }
run_check() { # request fields; counts what the checker reports
    local line kind IFS=$'\t'
    printf '%s\n' "$*" >&"${checker[1]}"
    IFS=$' \t\n'
    while IFS= read -r -t "$checker_timeout_s" line <&"${checker[0]}"; do
        case $line in
            FAIL*) kind=${line#FAIL }; record_failure "${kind%%:*}" "${kind#*: }" ;;
            "NOTE leftovers "*) leftovers_seen=$(( leftovers_seen + ${line##* } )) ;;
            "NOTE locks "*) locks_seen=$(( locks_seen + ${line##* } )) ;;
            DONE) return ;;
        esac
    done
    record_failure "checker" "no answer to $1"
    exit 1
}

# A user's own pages: the built-in configuration with page switching on the true wind
# angle, so that the storm's wide angles change the page (the user's mark on the file).
mkdir -p "$home/www/logs/event_logs"
python3 - "$here/config/config.default.json" "$home/config.json" <<'EOF'
import json, sys
config = json.load(open(sys.argv[1]))
switching = config["contextswitching"]
switching.update(enable=True, enprestart=False, switchingvarch=89, minlimit=60, maxlimit=135)
json.dump(config, open(sys.argv[2], "w"), indent=4)
EOF
# A first start without the storm writes the other files; the checks compare with them.
run=0
from=$(log_size)
start_program
if [ -z "$(wait_up "$from" "$(now_ms)")" ]; then
    record_failure "no start" "the first start did not come up"
    exit 1
fi
stop_program
run_check reference "$home"
[ $failures -eq 0 ] || { echo "killsave: the first start left no usable files" >&2; exit 1; }

echo "killsave: $runs runs, seed $seed, kills 0-$max_delay_ms ms after the start," \
     "$save_rate saving messages a second; $network; home $home"
RANDOM=$seed
during_start=0
during_saves=0
before_saves=0
network_settings=0
files_checked=0
leftovers_seen=0
locks_seen=0
locks_removed=0
copies_removed=0
restart_times=()
began=$(date +%s)
for ((run = 1; run <= runs; run++)); do
    delay_ms=$(( (RANDOM * 32768 + RANDOM) % (max_delay_ms + 1) ))
    from=$(log_size)
    "$bussim" --address 127.0.0.1 --port 2040 --rate 5 --saves "$save_rate" > /dev/null &
    bussim_pid=$!
    start_program
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid" && status=0 || status=$?
        record_failure "ended by itself" "exit status $status before the kill at $delay_ms ms"
    fi
    stop_program
    kill "$bussim_pid" 2>/dev/null || true
    wait "$bussim_pid" 2>/dev/null || true
    bussim_pid=
    # Lighting levels from the network are logged once saved: proof the storm got through.
    saved=$(log_since "$from" | grep -c 'Lighting set to .* by "\(Network\|Korvel Protocol\)"' || true)
    network_settings=$((network_settings + saved))
    if ! is_up "$from"; then
        during_start=$((during_start + 1))
    elif [ "$saved" -gt 0 ]; then
        during_saves=$((during_saves + 1))
    else
        before_saves=$((before_saves + 1))
    fi

    locks_before=$locks_seen
    run_check files "$home"
    files_checked=$((files_checked + 3))
    lock_left=$((locks_seen - locks_before))

    from=$(log_size)
    started=$(now_ms)
    start_program
    took=$(wait_up "$from" "$started")
    if [ -z "$took" ]; then
        record_failure "no restart" "not up within $up_timeout_ms ms"
    else
        restart_times+=("$took")
        [ "$took" -le "$restart_limit_ms" ] \
            || record_failure "slow restart" "$took ms, beyond $restart_limit_ms ms"
        end_program
    fi
    stop_program
    log_since "$from" > "$work/restart.log"
    # The orderly end would take over a lock the start left, once its 30 s are out: the
    # start's own log tells that it removed the one the kill left.
    if [ "$lock_left" -gt 0 ] && ! grep -q 'Removed the settings lock' "$work/restart.log"; then
        record_failure "lock kept at start" "the restart did not remove the kill's settings lock"
    fi
    locks_removed=$(( locks_removed + $(grep -c 'Removed the settings lock' "$work/restart.log" || true) ))
    copies_removed=$(( copies_removed + $(sed -n 's/.*Removed \([0-9]*\) temporary files.*/\1/p' "$work/restart.log" | awk '{n += $1} END {print n + 0}') ))
    run_check restart "$home" "$work/restart.log"
    files_checked=$((files_checked + 3))
    if (( run % 25 == 0 )); then echo "killsave: $run runs, $failures failures"; fi
done

echo "killsave: summary"
echo "  runs: $runs in $(( $(date +%s) - began )) s (seed $seed)"
echo "  kills during start-up: $during_start, during saves: $during_saves, up but before the first save: $before_saves"
echo "  lighting levels from the network saved before the kills: $network_settings (the storm's other saves come between them)"
echo "  files checked: $files_checked (config.json, headings.json, config.ini after each kill and each restart)"
echo "  left by the kills: $leftovers_seen temporary copies, $locks_seen settings locks (none may survive a restart)"
echo "  removed by the restarts (as their logs say): $copies_removed temporary copies, $locks_removed settings locks"
if [ ${#restart_times[@]} -gt 0 ]; then
    sorted=($(printf '%s\n' "${restart_times[@]}" | sort -n))
    count=${#sorted[@]}
    echo "  restart to running: min ${sorted[0]} ms, median ${sorted[$((count / 2))]} ms, max ${sorted[$((count - 1))]} ms"
fi
if [ $failures -eq 0 ]; then
    echo "  failures: none"
else
    echo "  failures: $failures"
    for kind in "${!failed_by_kind[@]}"; do echo "    $kind: ${failed_by_kind[$kind]}"; done
    exit 1
fi
