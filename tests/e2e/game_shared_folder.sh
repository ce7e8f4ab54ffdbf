#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two games on one data folder, started together, both earning a place:
# the table keeps both names, neither game fails, and nothing is left
# beside the table. Repeated for many rounds, the second game started
# 0 to 50 ms after the first in half of them.
#
#   bash game_shared_folder.sh <path-to-zelkaroo> <source-dir> <build-dir>
#   ZELKAROO_RACE_ROUNDS=200 bash game_shared_folder.sh ...   (more rounds)
set -uo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

rounds="${ZELKAROO_RACE_ROUNDS:-40}"
seed=62  # crashes with a score above 0, as in game_highscore.sh

keys() {
    printf 'wait 4000\ntap Up\nwait 5000\ntype %s\ntap Enter\nwait 2000\ntap N\nwait 1000\n' "$1"
}
keys AAAA >"$work/a.txt"
keys BBBB >"$work/b.txt"

lost=0 errors=0 left=0
for ((round = 1; round <= rounds; round++)); do
    run="$work/round"
    rm -rf "$run" && mkdir -p "$run/data"
    head -c 1500 /dev/zero >"$run/data/zelkaroo.001"
    "$game" --headless --dir "$run/data" --seed $seed --script "$work/a.txt" >"$run/a.out" 2>&1 &
    first=$!
    if ((round % 2 == 0)); then sleep "0.0$((RANDOM % 5))$((RANDOM % 10))"; fi
    "$game" --headless --dir "$run/data" --seed $seed --script "$work/b.txt" >"$run/b.out" 2>&1 &
    second=$!
    wait $first
    a=$?
    wait $second
    b=$?
    if ((a != 0 || b != 0)); then
        errors=$((errors + 1))
        ((errors == 1)) && fail "round $round: exit codes $a and $b ($(grep -h 'Runtime error' "$run"/*.out | head -n 1))"
    fi
    grep -q AAAA "$run/data/zelkaroo.001" && grep -q BBBB "$run/data/zelkaroo.001" || lost=$((lost + 1))
    others="$(ls -A "$run/data" | grep -vx -e zelkaroo.001 -e .zelkaroo.lock)"  # (Windows: its lock)
    [[ -z "$others" ]] || left=$((left + 1))
done
echo "$name: $rounds rounds: $lost kept only one name, $errors ended in an error, $left left files behind"
((lost == 0)) || fail "$lost of $rounds rounds kept only one name"
((left == 0)) || fail "$left of $rounds rounds left files beside the table"
finish
