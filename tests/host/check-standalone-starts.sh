#!/usr/bin/env bash
# Starts the standalone program without any audio device (as on a headless machine) and fails if it
# exits or crashes within a few seconds. Needs a display (run under xvfb-run).
# Usage: check-standalone-starts.sh <standalone program>
set -uo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout --signal=TERM 5 "$program"
status=$?
if [ "$status" -eq 124 ]; then
    echo "still running after 5 s: ok"
    exit 0
fi
echo "the standalone program ended early with status $status"
exit 1
