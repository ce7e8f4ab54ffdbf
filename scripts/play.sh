#!/usr/bin/env bash
# Sets up, builds a Release build and starts the game in a window.
# High scores live in ~/.local/share/zelkaroo; extra options go to the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELKAROO_TESTS=OFF -DZELKAROO_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target zelkaroo
data="${XDG_DATA_HOME:-$HOME/.local/share}/zelkaroo"
mkdir -p "$data"
# The shipped title picture and font, unless the player has their own.
for f in zelkaroo.002 zelkaroo.003; do
  [[ -f "$root/data/$f" && ! -e "$data/$f" ]] && cp "$root/data/$f" "$data/$f"
done
exec "$root/build-release/zelkaroo" --dir "$data" "$@"
