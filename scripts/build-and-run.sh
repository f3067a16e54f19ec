#!/usr/bin/env bash
# Installs what is needed, builds every deliverable in Release and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
bash scripts/windows-build.sh

echo "Deliverables for Linux:"
echo "  build/VELDORAN_artefacts/Release/Standalone/VELDORAN"
echo "  build/VELDORAN_artefacts/Release/VST3/VELDORAN.vst3"
echo "  build/VELDORAN_Pedal_artefacts/Release/VST3/VELDORAN Pedal.vst3"
echo "Deliverables for Windows x64:"
echo "  build-windows/VELDORAN_artefacts/Release/Standalone/VELDORAN.exe"
echo "  build-windows/VELDORAN_artefacts/Release/VST3/VELDORAN.vst3"
echo "  build-windows/VELDORAN_Pedal_artefacts/Release/VST3/VELDORAN Pedal.vst3"

exec build/VELDORAN_artefacts/Release/Standalone/VELDORAN
