#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian/Ubuntu packages the game, its tests and tools need.
# Only what is missing is installed; uses sudo when not run as root.
#   scripts/install-deps.sh          what building and playing needs
#   scripts/install-deps.sh --test   also what the tests need
#   scripts/install-deps.sh --package   also what making the .deb needs
set -euo pipefail

# Building and playing (the tests and benchmarks are part of the normal
# build, so their libraries are here too).
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libsndfile1-dev libvorbis-dev libsamplerate0-dev libinih-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [[ "${1:-}" == "--test" ]]; then
  # The tests also build with clang and its sanitizers and fuzzer, run the
  # window under a virtual X server, make pictures with ImageMagick and
  # audio with flac, and check the layering with a Python script.
  packages+=(clang xvfb xauth xdotool openbox imagemagick flac python3)
fi
if [[ "${1:-}" == "--test" || "${1:-}" == "--package" ]]; then
  # The .deb (dpkg-shlibdeps finds its dependencies) and the checks of what
  # it installs: lintian, the desktop entry's and the metainfo's validators.
  packages+=(dpkg-dev file lintian desktop-file-utils appstream groff-base)
fi

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0

install_missing() {
  local missing=() avail=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -gt 0 ]] || return 0
  if [[ $updated -eq 0 ]]; then
    $sudo apt-get update
    updated=1
  fi
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then avail+=("$p"); else echo "note: package $p not available, skipped" >&2; fi
  done
  [[ ${#avail[@]} -eq 0 ]] || $sudo apt-get install -y --no-install-recommends "${avail[@]}"
}

install_missing "${packages[@]}"
if [[ "${1:-}" == "--test" ]]; then
  # The sanitizer and fuzzer runtime is named after the installed clang
  # (Debian 12: libclang-rt-14-dev); where a release keeps it in
  # libclang-common, which clang already pulls in, the name does not exist.
  major="$(clang --version | grep -o 'version [0-9]*' | head -n 1 | cut -d' ' -f2)"
  install_missing "libclang-rt-${major}-dev"
fi
