#!/usr/bin/env bash
# Installs what is needed, builds everything (tests and benchmarks included) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

# Editor and family tests need a display.
cd build
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)"

# The Windows deliverables, cross-built and tested under Wine.
bash "$root/scripts/windows-test.sh"
