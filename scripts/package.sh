#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of the game: a Release build for /usr (the
# programs in /usr/games, as Debian keeps games), then CPack. The .deb lands in build-deb/package/; its path is the last line.
#   scripts/package.sh
# ZELKAROO_WERROR=ON makes warnings errors; ZELKAROO_DEB_TESTS=ON also builds
# the tests at -O3 (CI does both; the package is the same).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELKAROO_DEB_BUILD:-$root/build-deb}"
"$root/scripts/install-deps.sh" --package
# Hardened as Debian builds its own packages: the C library's checked calls,
# the stack protector, and relocations made read-only at start-up.
harden_cxx="$(dpkg-buildflags --get CPPFLAGS) -fstack-protector-strong"
harden_ld="$(DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$harden_cxx" -DCMAKE_C_FLAGS="$harden_cxx" -DCMAKE_EXE_LINKER_FLAGS="$harden_ld" \
  -DCMAKE_INSTALL_BINDIR=games \
  -DZELKAROO_TESTS="${ZELKAROO_DEB_TESTS:-OFF}" -DZELKAROO_BENCH=OFF ${ZELKAROO_WERROR:+-DZELKAROO_WERROR=$ZELKAROO_WERROR} >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack >/dev/null)
ls "$build"/package/*.deb
