#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game and its tests for another machine, from Debian's packages
# and Debian's source packages only:
#
#   scripts/cross-build.sh aarch64 [CMAKE-ARGS...]   64-bit ARM Linux with the window, into build-aarch64/
#   scripts/cross-build.sh windows [CMAKE-ARGS...]   64-bit Windows, headless, into build-windows/
#
# What is missing is installed first (as root or with sudo): for aarch64 the
# cross compiler, qemu-user and the :arm64 libraries with SDL
# (scripts/install-deps.sh --arm64; the architecture is added to dpkg); for
# windows mingw-w64 and wine, and the libraries Debian does not package for
# mingw, built from their Debian sources by
# scripts/cross/windows-libs.sh and cached in ~/.cache/zelkaroo.
# scripts/cross-run.sh runs the result; scripts/cross-test.sh tests it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-}"
[[ $# -gt 0 ]] && shift
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# install PACKAGE...: those not installed yet, after one apt-get update.
updated=0
install() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -gt 0 ]] || return 0
    if [[ $updated -eq 0 ]]; then
        $sudo apt-get -o DPkg::Lock::Timeout=600 update
        updated=1
    fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
}

case "$target" in
    aarch64)
        # The game with its window, as the arm64 package has it.
        "$root/scripts/install-deps.sh" --arm64
        toolchain="$root/cmake/toolchains/aarch64-linux-gnu.cmake"
        extra=(-DZELKAROO_WINDOW=ON)
        ;;
    windows)
        install cmake ninja-build pkg-config g++-mingw-w64-x86-64-posix wine wine64 libcli11-dev
        prefix="$("$root/scripts/cross/windows-libs.sh")"
        toolchain="$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
        export ZELKAROO_MINGW_PREFIX="$prefix"
        extra=(-DZELKAROO_WINDOW=OFF)
        ;;
    *)
        echo "usage: cross-build.sh aarch64|windows [cmake arguments...]" >&2
        exit 64
        ;;
esac

build="$root/build-$target"
if [[ "$target" == windows && ! -f "$build/wine/system.reg" ]]; then
    # The build's own wine prefix (never ~/.wine), made once before anything
    # runs in it; without .NET and the HTML engine, whose installers would
    # otherwise ask on a desktop whether to download them, and without menu
    # entries on the desktop of the one who builds.
    mkdir -p "$build"
    WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d \
        wineboot --init </dev/null >/dev/null 2>&1 || true
    WINEPREFIX="$build/wine" wineserver --wait || true
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKAROO_BENCH=OFF \
    -DZELKAROO_WERROR=ON "${extra[@]}" "$@"
cmake --build "$build" -j "$jobs"
echo "cross-build.sh: $target build in $build (scripts/cross-run.sh $target ARGS... runs it)"
