#!/usr/bin/env bash
# Installs what is needed, builds everything (tests and benchmarks included) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

# Editor and family tests need a display.
(cd build && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)")

# The engine tests again under AddressSanitizer and UndefinedBehaviorSanitizer: the sound hand-over
# between threads must never read a vanished buffer.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAEL_BUILD_PLUGINS=OFF -DVAEL_SANITIZE=ON -DVAEL_BUILD_BENCHMARKS=OFF
cmake --build build-asan --target vael_engine_tests
(cd build-asan && ctest --output-on-failure -L engine -j "$(nproc)")
