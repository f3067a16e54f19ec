#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables and their tests into build-windows with MinGW-w64.
# Expects the packages of scripts/dependencies.sh. VAEL_JOBS limits parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="$(bash scripts/windows-libraries.sh | tail -n 1)"
jobs=()
[ -z "${VAEL_JOBS:-}" ] || jobs=(-j "$VAEL_JOBS")

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake -DVAEL_WINDOWS_PREFIX="$prefix" \
    -DVAEL_BUILD_BENCHMARKS=OFF
cmake --build build-windows "${jobs[@]}"
