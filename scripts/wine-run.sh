#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's throw-away prefix, with no audio driver and no prompts.
set -euo pipefail

export WINEPREFIX="${WINEPREFIX:-${VAEL_WINE_PREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build-windows/wine-prefix}}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No audio driver: the programs must cope without a device. No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winealsa.drv,winepulse.drv,wineoss.drv=d;mscoree,mshtml=d}"

mkdir -p "$WINEPREFIX"
exec wine "$@"
