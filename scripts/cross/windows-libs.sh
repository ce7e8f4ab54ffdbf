#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libraries the game needs for 64-bit Windows that Debian does not
# package for mingw-w64, from Debian's own source packages (apt-get source),
# as static libraries, and prints the folder they are installed in.
#
#   scripts/cross/windows-libs.sh        -> e.g. ~/.cache/zelkaroo/mingw-posix-1a2b3c4d
#
# zlib comes as a Debian package (libz-mingw-w64-dev). The cache folder is
# named after this script and the source versions, so a change to either
# builds anew and an unchanged one costs nothing (CI keeps ~/.cache).
# apt-get source needs deb-src entries: where there are none, they are made
# from the deb entries already configured.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
host=x86_64-w64-mingw32
packages=(libogg libvorbis flac opus libsndfile libcue libsamplerate libpng1.6 googletest cli11)

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
log() { echo "windows-libs: $*" >&2; }

have_sources() { apt-cache showsrc libogg 2>/dev/null | grep -q '^Version:'; }
if ! have_sources; then
    log "adding deb-src entries beside the configured deb entries"
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
        grep -q '^Types:.*deb-src' "$f" && continue
        sed 's/^Types: deb$/Types: deb-src/' "$f" | $sudo tee "${f%.sources}-src.sources" >/dev/null
    done
    if [[ -f /etc/apt/sources.list ]]; then
        grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $sudo tee /etc/apt/sources.list.d/zelkaroo-src.list >/dev/null
    fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 update >&2
fi
need=(dpkg-dev cmake ninja-build make flex bison g++-mingw-w64-x86-64-posix libz-mingw-w64-dev)
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" >&2
fi

versions=""
for p in "${packages[@]}"; do
    versions+="$p=$(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | head -n 1);"
done
key="$( (echo "$versions"; cat "$0") | sha256sum | cut -c1-12)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/zelkaroo"
prefix="$cache/mingw-posix-$key"
if [[ -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-windows-libs-XXXXXX")"
trap 'rm -rf "$work"' EXIT

toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# fetch PACKAGE: its Debian source unpacked in $work/src-PACKAGE; the newest
# version the mirror has (an index can be ahead of the files for a moment).
fetch() {
    local package="$1" version
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -urV); do
        rm -f "$work/$package"_*
        if (cd "$work" && apt-get source --download-only "$package=$version" >&2); then
            dpkg-source --no-check -x "$work/$package"_*.dsc "$work/src-$package" >/dev/null
            return 0
        fi
    done
    log "no source of $package could be fetched"
    return 1
}

# build PACKAGE [CMAKE-ARGS...]: the Debian source, configured with CMake.
build() {
    local package="$1" src
    shift
    log "building $package"
    fetch "$package"
    src="$work/src-$package"
    cmake -S "$src" -B "$work/build-$package" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_TESTING=OFF "$@" >"$work/$package.log" 2>&1 ||
        { cat "$work/$package.log" >&2; return 1; }
    cmake --build "$work/build-$package" -j "$(nproc)" >>"$work/$package.log" 2>&1 &&
        cmake --install "$work/build-$package" >>"$work/$package.log" 2>&1 ||
        { tail -n 40 "$work/$package.log" >&2; return 1; }
}

# autobuild PACKAGE [CONFIGURE-ARGS...]: the Debian source, with its configure
# script (Debian's opus ships no complete CMake build).
autobuild() {
    local package="$1" src
    shift
    log "building $package"
    fetch "$package"
    src="$work/src-$package"
    (cd "$src" && ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static \
        CC=$host-gcc-posix "$@" >"$work/$package.log" 2>&1 &&
        make -j "$(nproc)" >>"$work/$package.log" 2>&1 && make install >>"$work/$package.log" 2>&1) ||
        { tail -n 40 "$work/$package.log" >&2; return 1; }
}

build libogg -DINSTALL_DOCS=OFF
build libvorbis
# mingw has no _FORTIFY_SOURCE functions (without libssp): flac and opus
# are built without them. libsndfile links FLAC statically, not from a DLL.
build flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
autobuild opus --disable-doc --disable-extra-programs --disable-stack-protector --disable-hardening
build libsndfile -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_MPEG=OFF -DINSTALL_MANPAGES=OFF \
    -DENABLE_CPACK=OFF
build libcue
build libsamplerate -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
build libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF
build googletest -Dgtest_disable_pthreads=OFF
build cli11 -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF
touch "$prefix/.complete"
log "installed in $prefix"
echo "$prefix"
