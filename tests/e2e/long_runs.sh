#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long runs of tests/expected/long (thousands of frames over many games
# each: pills, a worm that grows and shakes, deaths on walls and on its own
# body, names, a high-score table that fills up, several speeds, wave mode)
# replay to the final state and the trace their recording on x86-64 ended
# in, byte for byte. Run on every machine the game is built for.
#
#   bash long_runs.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/replay_lib.bash" "$0" "$@"

count=0
frames=0
for demo in "$expected"/long/*.zdm; do
    count=$((count + 1))
    out="$work/$(basename "$demo" .zdm)"
    replay_matches "$demo" "$out" || continue
    frames=$((frames + $(awk -F, 'NR > 1 && $2 != 0' "$out.csv" | wc -l)))
done
((count >= 3)) || fail "only $count long runs in $expected/long"
echo "long_runs: $count runs, $frames frames of play"
finish
