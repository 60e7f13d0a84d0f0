# Shared by the bench scripts that run the display program on a virtual X screen with the
# bus simulator streaming into it: the screen, a fresh home with a page of nine cells of
# one kind, and the program's environment. Sourced, not run.

# Runs the calling script anew inside a private network namespace of its own, so that
# the stream it starts reaches only the display it starts; there, brings the loopback up.
# Called first thing with the script's arguments: enter_private_network "$@".
enter_private_network() {
    if [ -z "${ZELVO_PRIVATE_NETWORK:-}" ]; then
        exec unshare -n env ZELVO_PRIVATE_NETWORK=1 bash "${BASH_SOURCE[1]}" "$@"
    fi
    ip link set lo up
}

# A scratch folder ($work) and a list of the processes started ($pids); end_session
# stops them and the Xvfb of start_xvfb, and removes the folder.
begin_session() {
    work=$(mktemp -d)
    pids=()
    xvfb_pid=
}
end_session() {
    for pid in "${pids[@]}" $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# Starts Xvfb on display $1 at size $2 (WxH) with its log in $3; returns once it accepts
# clients. Its process id is in $xvfb_pid.
start_xvfb() { # display size logdir
    local display=$1 size=$2 dir=$3
    # A display left over from an earlier run may still be going away.
    for _ in $(seq 50); do [ -e "/tmp/.X$display-lock" ] || break; sleep 0.1; done
    rm -f "$dir/xvfb.ready"
    # Xvfb writes its display number once it accepts clients.
    Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp -displayfd 3 3>"$dir/xvfb.ready" \
        >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$dir/xvfb.ready" ] && break; sleep 0.1; done
    if [ ! -s "$dir/xvfb.ready" ]; then
        echo "Xvfb :$display did not start:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
}

# The cell kinds of a page of nine, as the configuration names them.
kinds_of() { # page
    case $1 in
        text) echo text text text text text text text text text ;;
        dial) echo analogue analogue analogue analogue analogue analogue analogue analogue analogue ;;
        bar) echo bar bar bar bar bar bar bar bar bar ;;
        graph) echo graph graph graph graph graph graph graph graph graph ;;
        # Three of each but graphs, one graph: as a mixed racing page.
        mixed) echo text analogue bar text analogue bar text analogue graph ;;
        *) echo "unknown page $1" >&2; return 2 ;;
    esac
}

# Page 0 of the configuration: nine cells in a 3 by 3 grid of the given kinds.
write_config() { # source-tree home kind...
    python3 - "$1/config/config.default.json" "${@:2}" <<'PY'
import json, sys
default, home, kinds = sys.argv[1], sys.argv[2], sys.argv[3:]
config = json.load(open(default))
# Boat speed, heading, wind, depth and rudder: each has a face of its own on a dial.
channels = [65, 73, 77, 81, 85, 89, 109, 193, 11]
page = config["pagedefinitions"][0]
template = page["fielddefinitions"][0]
fields = []
for i, (channel, kind) in enumerate(zip(channels, kinds)):
    field = json.loads(json.dumps(template))
    field.update(channelnumber=channel, pos="%d %d 4 4" % (4 * (i % 3), 4 * (i // 3)), type=kind)
    if kind == "bar":
        field.update(min=0, max=360 if channel in (73, 109) else 50)
    if kind == "graph":
        field.update(graphtype="hour")
    fields.append(field)
page.update(numberoffields=len(fields), fielddefinitions=fields)
config["activepage"] = 0
json.dump(config, open(home + "/config.json", "w"), indent=1)
PY
}

# shellcheck source=tools/device_env.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tools/device_env.sh"

# A fresh home: plausible sensor readings and stand-ins for the board's commands.
make_device_home() { # home
    local home=$1
    rm -rf "$home"
    (zelvo_device_environment "$home")
}

# A fresh home with the page of nine cells of one kind.
make_home() { # source-tree home page
    local home=$2
    make_device_home "$home"
    local kinds
    kinds=$(kinds_of "$3") || return 2
    # shellcheck disable=SC2086
    write_config "$1" "$home" $kinds
}

# The program's environment for a home on an X display (none: the caller's own): every
# device and system path below the home, the display network on loopback.
export_display_environment() { # home display
    local home=$1
    [ -z "$2" ] || export DISPLAY=":$2"
    export ZELVO_HOME=$home QT_QPA_PLATFORM=${PLATFORM:-xcb}
    export ZELVO_DISPLAY_SUBNET=127.0.0.0/8 XDG_CACHE_HOME=$home/cache
    zelvo_device_environment "$home"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
