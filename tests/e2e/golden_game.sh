#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The golden game: one whole game on the headless machine with a fixed seed,
# the shipped title picture and font, and the keys of
# tests/expected/golden/golden_game.keys - up, a right turn onto the first
# pill, a full left circle, straight on into the bottom wall, the death flash,
# a name for the table, N. Its play record (--trace) and the picture and
# colour table at five moments are compared with the files beside the keys.
# Any change to the worm's arithmetic, the random draws, the pills, the frame
# or the playfield shows up here.
#
#   bash golden_game.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# After a change that is meant to alter the game, make new expected files on
# purpose with scripts/regenerate-golden.sh.
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

seed=1234
golden_dir="$expected/golden"
golden_keys="$golden_dir/golden_game.keys"
golden_trace="$golden_dir/golden_game.trace.csv"
golden_hashes="$golden_dir/golden_game.sha256"
moments=(start mid flash name newgame)

new_run golden
cp "$source_dir/data/zelkaroo.002" "$source_dir/data/zelkaroo.003" "$run/data/"
cd "$run"  # the keys dump the pictures into the folder the game runs in
play_script $seed "$golden_keys"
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

if writing_expected; then
    cp "$run/trace.csv" "$golden_trace"
    hashes >"$golden_hashes"
    echo "$name: wrote $golden_trace, $golden_hashes"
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
