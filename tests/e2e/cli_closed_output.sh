#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Standard output that goes away is no reason to lose a game: with the output
# piped into a reader that stops after one line, sent to a full disk or
# closed outright, a whole game is played, the name saved and the farewell
# reached with exit code 0. A failing output is named once on standard error.
#
#   bash cli_closed_output.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

seed=62  # crashes some 80 frames after Up with a score above 0
keys="wait 4000
tap Up
wait 5000
type WORM
tap Enter
wait 2000
tap N
wait 1000"

# run HOW: one game with standard output (and error) as HOW says; sets $rc.
run_with_output() {
    local how="$1" args
    new_run "$how"
    printf '%s\n' "$keys" >"$run/keys.txt"
    args=(--headless --dir "$run/data" --seed "$seed" --script "$run/keys.txt" --timeout 120000)
    set +e
    case "$how" in
        pipe)
            "$game" "${args[@]}" 2>"$run/err" | head -n 1 >/dev/null
            rc=${PIPESTATUS[0]}
            ;;
        full)
            "$game" "${args[@]}" >/dev/full 2>"$run/err"
            rc=$?
            ;;
        closed)
            "$game" "${args[@]}" >&- 2>"$run/err"
            rc=$?
            ;;
        both-closed)
            "$game" "${args[@]}" >&- 2>&-
            rc=$?
            ;;
    esac
    set -e
    touch "$run/err"
}

# HOW, then what standard error must say ("" for nothing).
cases=(
    "pipe|zelkaroo: standard output: Broken pipe; the console is no longer copied there"
    "full|zelkaroo: standard output: No space left on device; the console is no longer copied there"
    "closed|"
    "both-closed|"
)
for c in "${cases[@]}"; do
    how="${c%%|*}"
    said="${c#*|}"
    run_with_output "$how"
    expect_rc 0
    grep -q WORM "$run/data/zelkaroo.001" || fail "$how: the name was not saved"
    [[ "$(stat -c %s "$run/data/zelkaroo.001")" == 1500 ]] || fail "$how: the table is not 1500 bytes"
    [[ "$(cat "$run/err")" == "$said" ]] || fail "$how: standard error says '$(cat "$run/err")'"
done
finish
