#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes new golden files for the end-to-end checks that keep them
# (tests/golden/, tests/e2e/golden/), ON PURPOSE: run it only after a change
# that is meant to alter the game's play, pictures or colours, and look at
# the diff of the golden files before committing them.
#
#   scripts/regenerate-golden.sh [build-dir]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
game="$build/zelkaroo"
[[ -x "$game" ]] || { echo "regenerate-golden: no game at $game (build the zelkaroo target first)" >&2; exit 1; }

echo "regenerate-golden: writing NEW golden files on purpose from $game"
for script in "$root"/tests/e2e/*.sh; do
    grep -q ZELKAROO_REGENERATE_GOLDEN "$script" || continue
    echo "== $(basename "$script")"
    ZELKAROO_REGENERATE_GOLDEN=1 bash "$script" "$game" "$root" "$build"
done
echo "regenerate-golden: done; review 'git diff tests/golden tests/e2e/golden' before committing"
