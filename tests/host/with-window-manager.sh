#!/usr/bin/env bash
# Runs a command on an Xvfb screen of its own with a small window manager (JUCE 7's windows need the atoms one
# makes; openbox, unlike matchbox, leaves window sizes alone), with a temporary home, so that no stored zoom
# or settings of the machine's user change what the command sees.
# Usage: with-window-manager.sh <command> [arguments...]
set -uo pipefail
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
exec 3>&-
if [ ! -s "$work/displayfd" ]; then
    cat "$work/xvfb.log"
    echo "Xvfb did not start"
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/displayfd")"
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"

openbox --sm-disable > "$work/wm.log" 2>&1 &
pids+=($!)
# Ready once it names itself and lists what it supports (JUCE looks the atoms up only if they exist).
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK _NET_SUPPORTED 2> /dev/null | grep -q "_NET_WM_WINDOW_TYPE" && break
    sleep 0.1
done
sleep 0.5

"$@"
