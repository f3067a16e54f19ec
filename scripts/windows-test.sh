#!/usr/bin/env bash
# Builds the Windows deliverables and tests (scripts/windows-build.sh) and runs the tests under Wine on a
# virtual display, in a Wine prefix made afresh for the run. Screenshots land in build-windows/test-artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${VAEL_WINDOWS_DISPLAY_READY:-}" ]; then
    bash scripts/windows-build.sh
    VAEL_WINDOWS_DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

export VAEL_WINE_PREFIX="$PWD/build-windows/wine-prefix"
export WINEPREFIX="$VAEL_WINE_PREFIX"
rm -rf "$WINEPREFIX"
# Wine keeps one server per prefix; stop ours before the display goes away.
trap 'wineserver -k 2> /dev/null || true' EXIT
scripts/wine-run.sh wineboot --init > /dev/null 2>&1
# A crash prints Wine's backtrace and fails the test, instead of waiting on a crash dialog.
scripts/wine-run.sh reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null 2>&1

cd build-windows
ctest --output-on-failure -j "${VAEL_JOBS:-$(nproc)}"
