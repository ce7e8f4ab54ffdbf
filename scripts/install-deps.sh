#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian/Ubuntu packages the game, its tests and tools need.
# Only what is missing is installed; uses sudo when not run as root.
#   scripts/install-deps.sh          what building and playing needs
#   scripts/install-deps.sh --test   also what the tests need
#   scripts/install-deps.sh --package   also what making the .deb needs
#   scripts/install-deps.sh --board     also what the score server needs
#   scripts/install-deps.sh --arm64     also the cross compiler for 64-bit ARM,
#                                       qemu-user and the :arm64 libraries
#                                       (Debian: the architecture is added to dpkg)
# The words can be given together.
set -euo pipefail
test=0 package=0 arm64=0 board=0
for word in "$@"; do
  case "$word" in
    --test) test=1 ;;
    --package) package=1 ;;
    --arm64) arm64=1 ;;
    --board) board=1 ;;
    *)
      echo "usage: install-deps.sh [--test] [--package] [--arm64] [--board]" >&2
      exit 64
      ;;
  esac
done

# Building and playing (the tests and benchmarks are part of the normal
# build, so their libraries are here too).
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libsndfile1-dev libvorbis-dev libsamplerate0-dev libinih-dev
  libgtest-dev libgmock-dev libbenchmark-dev nettle-dev
  libcurl4-openssl-dev
)
if ((test)); then
  # The tests also build with clang and its sanitizers and fuzzer, run the
  # window under a virtual X server (x11-utils: xprop, and xmessage's window
  # to take the keyboard away), make pictures with ImageMagick and audio with
  # flac, and check the layering with a Python script.
  # The code checks pin their tools: clang-format 14 lays the code out,
  # cppcheck reads it for faults (scripts/check-code.sh).
  packages+=(clang xvfb xauth xdotool openbox x11-utils imagemagick flac python3 clang-format-14
    cppcheck)
  # The score server (zelkaroo-board) and its tests: HTTP, SQLite, libpq, a
  # PostgreSQL server the test starts in a scratch folder, and curl.
  packages+=(libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql curl)
fi
if ((board)); then
  # zelkaroo-board itself (scripts/board.sh): HTTP, SQLite, libpq.
  packages+=(libcpp-httplib-dev libsqlite3-dev libpq-dev)
fi
if ((test || package)); then
  # The .deb (dpkg-shlibdeps finds its dependencies) and the checks of what
  # it installs: lintian, the desktop entry's and the metainfo's validators,
  # and a virtual X server for the installed game's window.
  packages+=(dpkg-dev file lintian desktop-file-utils appstream groff-base
    xvfb xauth xdotool imagemagick)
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
    $sudo apt-get -o DPkg::Lock::Timeout=900 update
    updated=1
  fi
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then avail+=("$p"); else echo "note: package $p not available, skipped" >&2; fi
  done
  [[ ${#avail[@]} -eq 0 ]] || $sudo apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${avail[@]}"
}

if ((arm64)); then
  # The game for 64-bit ARM, with its window: built by the cross compiler
  # against the :arm64 libraries, run by qemu-user. libsdl2-dev:arm64 brings
  # about 140 packages and may move amd64 ones to a newer version with them:
  # it comes here, before a build or a test run starts, never during one.
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
    $sudo apt-get -o DPkg::Lock::Timeout=900 update
    updated=1
  fi
  packages+=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user
    libsdl2-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64 libsndfile1-dev:arm64 libvorbis-dev:arm64
    libsamplerate0-dev:arm64 libinih-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64)
fi

install_missing "${packages[@]}"
if ((test)); then
  # The sanitizer and fuzzer runtime is named after the installed clang
  # (Debian 12: libclang-rt-14-dev); where a release keeps it in
  # libclang-common, which clang already pulls in, the name does not exist.
  major="$(clang --version | grep -o 'version [0-9]*' | head -n 1 | cut -d' ' -f2)"
  install_missing "libclang-rt-${major}-dev"
fi
