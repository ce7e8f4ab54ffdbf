#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game that earns a place: the name typed on the name-entry screen, the
# high-score file checked byte for byte, and the new-game screen's picture
# compared, end to end on the headless machine.
#
#   bash game_highscore.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# The new-game picture is also pinned by a hash in tests/expected/golden/.
# After a change to the picture that is meant (backdrop, fonts, table
# drawing), scripts/regenerate-golden.sh makes it anew.
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

seed=62  # crashes some 80 frames after Up with a score above 0
golden="$expected/golden/game_highscore_newgame.sha256"

# --- The game, the name, the save.
new_run record
play $seed "wait 4000
tap Up
wait 5000
type WORM
tap Enter
wait 2000
dump $run/newgame.dump
tap N
wait 1000"
expect_rc 0
expect_farewell
last="$(trace_lines 1 | tail -n 1)"
length="$(cut -d, -f11 <<<"$last")"
[[ "$(cut -d, -f16 <<<"$last")" == 1 && "$length" -gt 20 ]] ||
    { fail "seed $seed no longer ends in a crash with a score (last frame: $last)"; finish; }
score=$((length - 20))

# Rank 0 of speed level 2 (shown as 3) starts at byte 150 * 0 + 15 * 2 = 30:
# the length, the four characters, eight untouched bytes, the score low byte first.
{
    head -c 30 /dev/zero
    printf '\x04WORM'
    head -c 8 /dev/zero
    printf "\\x$(printf %02x $((score & 255)))\\x$(printf %02x $((score >> 8)))"
    head -c $((1500 - 45)) /dev/zero
} >"$work/expected.001"
cmp "$run/data/zelkaroo.001" "$work/expected.001" || fail "the saved table differs (score $score)"
[[ ! -e "$run/data/zelkaroo.tmp" ]] || fail "the temporary file was left behind"
[[ -s "$run/newgame.dump" ]] || fail "no dump of the new-game screen"
saved="$run"

# --- The same screen, reached with Esc on the saved file, is the same picture.
new_run reread
cp "$saved/data/zelkaroo.001" "$run/data/"
play $seed "wait 4000
tap Esc
wait 2000
dump $run/newgame.dump
tap 5
wait 200
dump $run/speed5.dump
tap 2
wait 200
dump $run/speed3.dump
press Alt X"
expect_rc 0
cmp -s "$saved/newgame.dump" "$run/newgame.dump" ||
    fail "the new-game screen drawn from the saved file differs from the one after the entry"
cmp -s "$run/data/zelkaroo.001" "$work/expected.001" || fail "Esc at the start prompt changed the file"
# A digit shows that speed level's column at once, and the speed line with it
# (the 5 key is GameSpeed 5, shown as 6; the 2 key brings back 2, shown as 3).
cmp -s "$run/newgame.dump" "$run/speed5.dump" && fail "the 5 key did not change the screen"
cmp -s "$run/newgame.dump" "$run/speed3.dump" || fail "the 2 key did not bring back the saved column"

# --- Against the empty table, only rank 0's row changed: the name at x 30..61
# and the slanted score near x 268..290, rows 40..55; the colours are the same.
new_run empty
play $seed "wait 4000
tap Esc
wait 2000
dump $run/newgame.dump
press Alt X"
expect_rc 0
outside=0 name_pixels=0 score_pixels=0
while read -r byte _ _; do
    offset=$((byte - 1))
    if ((offset >= 64000)); then
        outside=$((outside + 1))
        continue
    fi
    x=$((offset % 320)) y=$((offset / 320))
    if ((y >= 40 && y <= 55 && x >= 30 && x <= 61)); then
        name_pixels=$((name_pixels + 1))
    elif ((y >= 40 && y <= 55 && x >= 266 && x <= 290)); then
        score_pixels=$((score_pixels + 1))
    else
        outside=$((outside + 1))
    fi
done < <(cmp -l "$saved/newgame.dump" "$run/newgame.dump" || true)
((outside == 0)) || fail "$outside bytes changed outside rank 0's row"
((name_pixels > 0)) || fail "the name is not drawn"
((score_pixels > 0)) || fail "the score is not drawn"

# --- Esc during play skips the death flash, but the score still earns its
# place (seed 62's worm has eaten its pill and grown by some 50 frames).
new_run esc-in-play
play $seed "wait 4000
tap Up
wait 700
tap Esc
wait 3000
type ESC
tap Enter
wait 2000
tap N"
expect_rc 0
last="$(trace_lines 1 | tail -n 1)"
length="$(cut -d, -f11 <<<"$last")"
[[ "$(cut -d, -f16 <<<"$last")" == 0 && "$length" -gt 20 ]] ||
    fail "esc-in-play: the game did not end by Esc with a score (last frame: $last)"
score=$((length - 20))
{
    head -c 30 /dev/zero
    printf '\x03ESC'
    head -c 9 /dev/zero
    printf "\\x$(printf %02x $((score & 255)))\\x$(printf %02x $((score >> 8)))"
    head -c $((1500 - 45)) /dev/zero
} >"$work/expected-esc.001"
cmp -s "$run/data/zelkaroo.001" "$work/expected-esc.001" || fail "esc-in-play: the saved table differs"

# --- The picture itself.
hash="$(sha256sum "$saved/newgame.dump" | cut -d' ' -f1)"
if writing_expected; then
    echo "$hash" >"$golden"
    echo "$name: wrote $golden"
elif [[ "$hash" != "$(cat "$golden" 2>/dev/null)" ]]; then
    fail "the new-game screen's picture has changed (hash $hash); if that was meant, scripts/regenerate-golden.sh makes it anew"
fi

finish
