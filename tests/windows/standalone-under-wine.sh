#!/usr/bin/env bash
# Starts the Windows standalone program under Wine with no audio device, checks that its window opens and
# that it stays up for ten seconds, and keeps a screenshot of the display.
# Usage: standalone-under-wine.sh WINE_RUN PROGRAM.exe SCREENSHOT.png   (needs DISPLAY, e.g. Xvfb)
set -euo pipefail

wine_run="$1"
program="$2"
screenshot="$3"
title="VELDORAN"
window_timeout_s=60
stay_up_s=10

[ -n "${DISPLAY:-}" ] || { echo "needs an X display" >&2; exit 1; }
mkdir -p "$(dirname "$screenshot")"
log="${screenshot%.png}.log"

"$wine_run" "$program" > "$log" 2>&1 &
pid=$!
stop() { kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; }
trap stop EXIT

has_window() { xwininfo -root -tree 2> /dev/null | grep -q "\"$title\""; }

waited=0
until has_window; do
    if ! kill -0 "$pid" 2> /dev/null; then
        echo "FAIL: $program exited before its window opened" >&2
        cat "$log" >&2
        exit 1
    fi
    if [ "$waited" -ge "$window_timeout_s" ]; then
        echo "FAIL: no window \"$title\" after ${window_timeout_s} s" >&2
        xwininfo -root -tree >&2 || true
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done
echo "window \"$title\" open after about ${waited} s"

sleep "$stay_up_s"
if ! kill -0 "$pid" 2> /dev/null; then
    echo "FAIL: $program exited within ${stay_up_s} s of opening its window" >&2
    cat "$log" >&2
    exit 1
fi
has_window || { echo "FAIL: the window \"$title\" closed" >&2; exit 1; }

window_id="$(xwininfo -root -tree | awk -v t="\"$title\"" 'index($0, t) { print $1; exit }')"
import -window "$window_id" "$screenshot" 2> /dev/null || import -window root "$screenshot"
echo "still up after ${stay_up_s} s; screenshot: $screenshot"
