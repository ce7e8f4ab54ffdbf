#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds a Release build, installs it into a private folder of the
# build and starts the game in a window, as an installed game starts. The
# game keeps its files in ~/.local/share/zelkaroo; extra options go to it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELKAROO_TESTS=OFF -DZELKAROO_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$build/stage" >/dev/null
cmake --build "$build"
cmake --install "$build" >/dev/null
exec "$build/stage/bin/zelkaroo" "$@"
