#!/usr/bin/env bash
# Starts the standalone program where no display can be opened (DISPLAY unset, as over a plain ssh login):
# it must say so in one line on stderr and end with status 1, not crash.
# Usage: check-standalone-needs-display.sh <standalone program>
set -uo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
for display in "" ":987"; do
    if [ -z "$display" ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            timeout 20 "$program" > "$home/out" 2> "$home/err"
    else
        DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
            timeout 20 "$program" > "$home/out" 2> "$home/err"
    fi
    status=$?
    lines=$(wc -l < "$home/err")
    echo "DISPLAY='$display': status $status, stderr: $(cat "$home/err")"
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "needs a graphical display" "$home/err"; then
        echo "expected status 1 and one line saying a graphical display is needed"
        exit 1
    fi
done
echo ok
