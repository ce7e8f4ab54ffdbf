#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the game, its tests and tools need.
# Only what is missing is installed; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsdl2-dev libpng-dev zlib1g-dev libcli11-dev libsndfile1-dev libvorbis-dev libcue-dev libsamplerate0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [[ "${1:-}" == "--test" ]]; then
  # The tests also run the window under a virtual X server, make pictures with
  # ImageMagick and audio with flac.
  packages+=(xvfb xauth xdotool imagemagick flac)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Debian 12 ships clang 14's runtime under this name; newer releases use others.
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  avail=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then avail+=("$p"); else echo "note: package $p not available, skipped" >&2; fi
  done
  [[ ${#avail[@]} -gt 0 ]] && $sudo apt-get install -y --no-install-recommends "${avail[@]}"
fi
