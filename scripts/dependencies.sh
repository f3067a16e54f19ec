#!/usr/bin/env bash
# Installs what building and testing need on Debian (apt-get, as root, no prompts). Idempotent.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
    fonts-inter fonts-jetbrains-mono woff2 python3-fonttools
    # The Windows cross build (scripts/windows-build.sh) and its tests under Wine.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
    wine wine64 x11-utils imagemagick
    # Real windows under Xvfb (the standalone and hosted-editor screenshots): a small window manager and clicks.
    openbox xdotool
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
