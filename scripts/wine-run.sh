#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's throw-away prefix, with no audio driver and no prompts.
set -uo pipefail

export WINEPREFIX="${WINEPREFIX:-${VAEL_WINE_PREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build-windows/wine-prefix}}"
# Wine's own errors stay on, so that a program that fails to start says why.
export WINEDEBUG="${WINEDEBUG:--all,err+all}"
export WINEARCH=win64
# No audio driver: the programs must cope without a device. No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winealsa.drv,winepulse.drv,wineoss.drv=d;mscoree,mshtml=d}"

mkdir -p "$WINEPREFIX" || exit 1

# Now and then, with many programs starting at once, Wine gives up within a few milliseconds, before the
# program itself has run at all. Such a start is tried again; a program that fails once it runs is not.
# Wine runs as a child so that a stop from outside (a test that ends the program, a timeout) reaches it.
stopped=0
child=
trap 'stopped=1; [ -n "$child" ] && kill -TERM "$child" 2> /dev/null' TERM INT HUP
for attempt in 1 2 3; do
    started=$(date +%s%N)
    wine "$@" &
    child=$!
    status=0
    wait "$child" || status=$?
    # A signal wakes the wait early: wait again for the way Wine really ended.
    while kill -0 "$child" 2> /dev/null; do
        status=0
        wait "$child" || status=$?
    done
    elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
    if [ "$status" -eq 0 ] || [ "$stopped" -eq 1 ] || [ "$elapsed_ms" -ge 150 ] || [ "$attempt" -eq 3 ]; then
        exit "$status"
    fi
    echo "wine-run: Wine ended with status $status after $elapsed_ms ms, before the program could start; starting it again" >&2
done
