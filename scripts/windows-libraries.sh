#!/usr/bin/env bash
# Builds the codec and image libraries that JUCE needs for Windows as static MinGW libraries, from Debian's own
# source packages, and caches them by package version. Prints the install prefix as its last line.
#
# Debian's JUCE leaves these out of its modules (it links the system's), and Debian ships no MinGW builds of
# them except zlib (libz-mingw-w64-dev). Sources come only through apt from the machine's own Debian entries,
# read into a private apt directory: the system's apt configuration is not touched.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${VAEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/veldoran}"
jobs="${VAEL_JOBS:-$(nproc)}"
toolchain="$root/cmake/MinGW-w64.cmake"
mingw_root=/usr/x86_64-w64-mingw32
source_packages=(libogg libvorbis flac libpng1.6 libjpeg-turbo)

log() { echo "windows-libraries: $*" >&2; }

# --- A private apt directory with source entries derived from the machine's Debian entries.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: > "$apt_dir/sources.list"
{
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
        # Deb822 stanzas of the Debian archive, turned into source entries.
        awk 'BEGIN { RS = ""; ORS = "\n\n" } /debian-archive-keyring|URIs:[^\n]*debian/ { print }' "$f" |
            sed -E 's/^Types:.*/Types: deb-src/'
    done
} > "$apt_dir/sources.list.d/debian-src.sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^deb[[:space:]]+(.*debian.*)$/deb-src \1/p' "$f" >> "$apt_dir/sources.list"
done
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
)

if ! apt-get "${apt_options[@]}" update -qq > "$apt_dir/update.log" 2>&1; then
    newest="$(ls -td "$cache"/mingw-libs-*/ 2> /dev/null | head -n 1 || true)"
    if [ -n "$newest" ] && [ -f "$newest/complete" ]; then
        log "no package sources reachable; using the cached build ${newest%/}"
        echo "${newest%/}"
        exit 0
    fi
    cat "$apt_dir/update.log" >&2
    exit 1
fi

# Versions offered for a source package, newest first.
offered_versions() {
    apt-cache "${apt_options[@]}" showsrc --only-source "$1" | awk '/^Version:/ { print $2 }' | sort -V -r -u
}

# The cache key: the newest offered version of each package, the compiler, and this script and toolchain.
key_text="$(x86_64-w64-mingw32-gcc-posix --version | head -n 1)"
key_text+="$(dpkg-query -W -f '${Version}' libz-mingw-w64-dev)"
for p in "${source_packages[@]}"; do
    key_text+=" $p=$(offered_versions "$p" | head -n 1)"
done
key="$( (echo "$key_text"; cat "$0" "$toolchain") | sha256sum | cut -c 1-16)"
prefix="$cache/mingw-libs-$key"
if [ -f "$prefix/complete" ]; then
    log "cached: $prefix"
    echo "$prefix"
    exit 0
fi

work="$cache/work"
rm -rf "$work" "$prefix"
mkdir -p "$work"

# apt-get source, trying older versions when a mirror lacks the newest one's files.
fetch_source() {
    local package="$1" version
    for version in $(offered_versions "$package"); do
        if (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package=$version" > "$work/$package.log" 2>&1); then
            echo "$package $version" >> "$prefix.versions"
            return 0
        fi
        log "$package $version could not be fetched, trying an older version"
    done
    cat "$work/$package.log" >&2
    return 1
}

source_dir() {
    find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

build_cmake() {
    local name="$1" src="$2"
    shift 2
    log "building $name"
    cmake -S "$src" -B "$work/build-$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVAEL_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TESTING=OFF \
        "$@" > "$work/build-$name.log" 2>&1 ||
        { cat "$work/build-$name.log" >&2; return 1; }
    cmake --build "$work/build-$name" -j "$jobs" >> "$work/build-$name.log" 2>&1 &&
        cmake --install "$work/build-$name" >> "$work/build-$name.log" 2>&1 ||
        { tail -n 60 "$work/build-$name.log" >&2; return 1; }
}

rm -f "$prefix.versions"
mkdir -p "$prefix"
for p in "${source_packages[@]}"; do
    fetch_source "$p"
done

build_cmake ogg "$(source_dir libogg)" -DINSTALL_DOCS=OFF -DINSTALL_PKG_CONFIG_MODULE=OFF
build_cmake vorbis "$(source_dir libvorbis)"
build_cmake flac "$(source_dir flac)" \
    -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DINSTALL_PKGCONFIG_MODULES=OFF -DWITH_OGG=OFF
build_cmake png "$(source_dir libpng1.6)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include"
# SIMD would need nasm; JUCE only decodes the odd JPEG with it.
jpeg_src="$(source_dir libjpeg-turbo)"
build_cmake jpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# JUCE reads libjpeg's internals (it defines JPEG_INTERNALS), so it needs jpegint.h.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own and needs "boolean" declared there; the Windows
# jconfig.h skips the typedef once windows.h (rpcndr.h) has declared it globally.
sed -i -E '/^#ifndef __RPCNDR_H__/,/^#endif/ { /^#ifndef __RPCNDR_H__/d; /^#endif/d }' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" ||
    { log "jconfig.h has changed shape: its boolean typedef was not found"; exit 1; }

mv "$prefix.versions" "$prefix/versions.txt"
touch "$prefix/complete"
rm -rf "$work"
log "built: $prefix ($(tr '\n' ' ' < "$prefix/versions.txt"))"
echo "$prefix"
