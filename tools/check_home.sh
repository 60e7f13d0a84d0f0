# shellcheck shell=bash
# The temporary home of a check that runs the display (tools/killsave.sh,
# tools/floodcheck.sh) and a folder of notes beside it: sourced, not run.
#
#   zelvo_check_home NAME KEEP STOP
#
# makes both (NAME in their names) and sets home and work to them. When the script
# ends, by exit or by SIGINT or SIGTERM (status 130), the function STOP stops what the
# check started, then both folders are removed, unless the check failed or KEEP is 1:
# then they are kept and named, for a look at what went wrong. Either way the script
# ends with its own status.

zelvo_check_home() {
    _zelvo_check_name=$1 _zelvo_check_keep=$2 _zelvo_check_stop=$3
    home=$(mktemp -d "${TMPDIR:-/tmp}/$_zelvo_check_name.XXXXXX")
    work=$home.work
    mkdir -p "$work"
    trap _zelvo_check_end EXIT
    trap 'exit 130' INT TERM
}

_zelvo_check_end() {
    local status=$?
    set +e
    "$_zelvo_check_stop"
    if [ "$_zelvo_check_keep" = 1 ] || [ $status -ne 0 ]; then
        echo "$_zelvo_check_name: home kept in $home (notes in $work)"
    else
        rm -rf "$home" "$work"
    fi
    exit $status
}
