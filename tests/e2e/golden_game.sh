#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The golden game: one whole game on the headless machine with a fixed seed,
# the shipped title picture and font, and scripted keys - up, a right turn
# onto the first pill, a full left circle, straight on into the bottom wall,
# the death flash, a name for the table, N. Its play record (--trace) and the
# picture and colour table at five moments are compared with the files in
# tests/golden/. Any change to the worm's arithmetic, the random draws, the
# pills, the frame or the playfield shows up here.
#
#   bash golden_game.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# After a change that is meant to alter the game, write new golden files on
# purpose with scripts/regenerate-golden.sh (it sets ZELKAROO_REGENERATE_GOLDEN=1).
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

seed=1234
golden_dir="$source_dir/tests/golden"
golden_trace="$golden_dir/golden_game.trace.csv"
golden_hashes="$golden_dir/golden_game.sha256"
moments=(start mid flash name newgame)

new_run golden
cp "$source_dir/data/zelkaroo.002" "$source_dir/data/zelkaroo.003" "$run/data/"
# Times are machine time: the title picture stays 3 s; a frame of play takes
# 14 ms (10 ms to write the picture, 4 ms of delay at speed level 3).
play $seed "wait 7000
dump $run/start.dump
press Up Right
wait 40
release Up
wait 660
release Right
wait 700
press Left
wait 1000
dump $run/mid.dump
wait 500
release Left
wait 820
dump $run/flash.dump
wait 2000
dump $run/name.dump
type GOLDEN
tap Enter
wait 2000
dump $run/newgame.dump
tap N
wait 3000"
expect_rc 0
expect_farewell

# What the run must be, whatever the golden files say: one game, a pill
# eaten, a crash with a score, the name saved.
last="$(trace_lines 1 | tail -n 1)"
[[ "$(cut -d, -f16 <<<"$last")" == 1 ]] || fail "the game did not end in a crash (last frame: $last)"
[[ "$(cut -d, -f11 <<<"$last")" -gt 20 ]] || fail "no pill was eaten (last frame: $last)"
[[ $(trace_count 2) == 0 ]] || fail "a second game was set up"
grep -q GOLDEN "$run/data/zelkaroo.001" || fail "the name was not saved"
for m in "${moments[@]}"; do
    [[ $(stat -c %s "$run/$m.dump") == 64768 ]] || fail "$m: no picture and colour table dumped"
done

hashes() {
    for m in "${moments[@]}"; do
        printf '%s  %s\n' "$(sha256sum <"$run/$m.dump" | cut -d' ' -f1)" "$m"
    done
}

if [[ "${ZELKAROO_REGENERATE_GOLDEN:-}" == 1 ]]; then
    mkdir -p "$golden_dir"
    cp "$run/trace.csv" "$golden_trace"
    hashes >"$golden_hashes"
    echo "$name: wrote new golden files on purpose: $golden_trace, $golden_hashes"
    finish
fi

if ! diff -q "$golden_trace" "$run/trace.csv" >/dev/null; then
    fail "the play record differs from $golden_trace; first difference:"
    diff "$golden_trace" "$run/trace.csv" | head -n 6 >&2 || true
fi
while read -r hash moment; do
    got="$(sha256sum <"$run/$moment.dump" | cut -d' ' -f1)"
    [[ "$got" == "$hash" ]] || fail "the picture or colours at '$moment' differ from $golden_hashes"
done <"$golden_hashes"
finish
