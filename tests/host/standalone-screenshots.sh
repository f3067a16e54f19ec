#!/usr/bin/env bash
# The standalone program as a user sees it, in a window (run under with-window-manager.sh): grabbed in the
# full view, then in the pedal view after a click on PEDAL. Keeps both pictures and checks that the window took
# the pedal view's narrower shape and that neither picture is of one colour.
# Usage: standalone-screenshots.sh <standalone program> <artifacts folder>
set -uo pipefail
program="$1"
artifacts="$2"
mkdir -p "$artifacts"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "run it under with-window-manager.sh"

"$program" > "$work/program.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --name '^VELDORAN$' 2> /dev/null | head -n1)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/program.log"; fail "no VELDORAN window appeared"; }
sleep 2

geometry() { xdotool getwindowgeometry --shell "$window"; }
eval "$(geometry)"
full_width=$WIDTH
echo "full view window: ${WIDTH} x ${HEIGHT} at ${X},${Y}"
import -window "$window" "$artifacts/standalone-full.png" || fail "could not grab the full view"

# PEDAL sits at the editor's bottom right: its centre 56 px left of and 31 px above that corner at zoom 0.9.
xdotool mousemove "$((X + WIDTH - 4 - 56))" "$((Y + HEIGHT - 4 - 31))" click 1
sleep 2
eval "$(geometry)"
echo "pedal view window: ${WIDTH} x ${HEIGHT}"
import -window "$window" "$artifacts/standalone-pedal.png" || fail "could not grab the pedal view"

[ "$((full_width - WIDTH))" -gt 600 ] || fail "the window did not narrow to the pedal view (${full_width} -> ${WIDTH})"
for shot in standalone-full standalone-pedal; do
    colours="$(convert "$artifacts/$shot.png" -format %k info:)"
    echo "$shot: $colours colours"
    [ "$colours" -gt 50 ] || fail "$shot is nearly of one colour"
done
echo ok
