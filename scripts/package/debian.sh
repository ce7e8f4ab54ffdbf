#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package (scripts/package.sh debian|arm64 runs this): a Release
# build for /usr (the programs in /usr/games, as Debian keeps games), then
# CPack, from the same install rules for every architecture.
#
#   scripts/package/debian.sh          this machine's architecture, in build-deb/
#   scripts/package/debian.sh arm64    64-bit ARM with the cross compiler and the
#                                      :arm64 libraries, in build-deb-arm64/
#
# The .deb lands in the build's package/ folder; its path goes to the file
# named by $ZELKAROO_PACKAGE_MADE (and to standard output without it).
# ZELKAROO_WERROR=ON makes warnings errors; ZELKAROO_DEB_TESTS=ON also builds
# the tests at -O3 (CI does both; the package is the same).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
arch="${1:-}"
cross=()
case "$arch" in
  "" | "$(dpkg --print-architecture)")
    build="${ZELKAROO_DEB_BUILD:-$root/build-deb}"
    "$root/scripts/install-deps.sh" --package
    ;;
  arm64)
    build="${ZELKAROO_DEB_BUILD:-$root/build-deb-arm64}"
    "$root/scripts/install-deps.sh" --package --arm64
    # The cross compiler, and the target's libraries for the linker and for
    # dpkg-shlibdeps (which finds them in the multiarch folders).
    cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake")
    export CC=aarch64-linux-gnu-gcc
    ;;
  *)
    echo "usage: debian.sh [arm64]" >&2
    exit 64
    ;;
esac

# Hardened as Debian builds its own packages: the C library's checked calls,
# the stack protector, and relocations made read-only at start-up.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow dpkg-architecture ${arch:+-a "$arch"} -c dpkg-buildflags --get "$1"; }
harden_cxx="$(flags CPPFLAGS) -fstack-protector-strong"
harden_ld="$(flags LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  "${cross[@]}" \
  -DCMAKE_CXX_FLAGS="$harden_cxx" -DCMAKE_C_FLAGS="$harden_cxx" -DCMAKE_EXE_LINKER_FLAGS="$harden_ld" \
  -DCMAKE_MODULE_LINKER_FLAGS="$harden_ld" \
  -DCMAKE_INSTALL_BINDIR=games \
  -DZELKAROO_TESTS="${ZELKAROO_DEB_TESTS:-OFF}" -DZELKAROO_BENCH=OFF ${ZELKAROO_WERROR:+-DZELKAROO_WERROR=$ZELKAROO_WERROR} >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -rf "$build/package"
(cd "$build" && cpack >/dev/null)
deb="$(ls "$build"/package/*.deb)"
if [[ -n "${ZELKAROO_PACKAGE_MADE:-}" ]]; then
  echo "$deb" >>"$ZELKAROO_PACKAGE_MADE"
else
  echo "$deb"
fi
