#!/usr/bin/env bash
# Installs what is needed, builds everything (tests and benchmarks included) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

# Editor and family tests need a display.
(cd build && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)")

# Again under AddressSanitizer and UndefinedBehaviorSanitizer, in one build for engine and app tests:
# every engine test (the sound hand-over between threads must never read a vanished buffer) and the
# tests of what comes from outside (state chunks, sound files, preset files). -O1 keeps the sanitized framework
# build to a few minutes.
sanitized_app_suites=(StateChunk StateSaving SampleIntake SampleIntakeFiles SampleFiles SampleLoading UserPresets)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DVAEL_SANITIZE=ON -DVAEL_BUILD_BENCHMARKS=OFF \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG"
cmake --build build-sanitize --target vael_engine_tests vael_app_tests
(cd build-sanitize && ctest --output-on-failure -L engine -j "$(nproc)")
app_pattern="^($(IFS='|'; echo "${sanitized_app_suites[*]}"))\\."
(cd build-sanitize && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -L app -R "$app_pattern" -j "$(nproc)")

# The Windows deliverables, cross-built and tested under Wine.
bash scripts/windows-test.sh
