#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game's screens walked by scripted keys on the headless machine: the
# start prompt and its Esc, the new-game prompt's answers, and Alt+X from
# every waiting state, each ending through the farewell with exit code 0.
#
#   bash game_flow.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Where the game was when a key came is read from the play record (--trace):
# game G's frame 0 is written when G is set up, one line per frame of play.
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

# Seed 62 plays a game that lives for some 80 frames after Up and earns a
# place in the empty table (checked below, so a change of the game's rules
# shows up as a clear failure rather than a strange one).
seed=62
# By 4000 ms the start-up (two missing files, 1000 ms each), the backdrop and
# the first fade-in are done and the start prompt waits.
prompt=4000

# --- Esc at the start prompt goes to the new-game screen without playing.
new_run esc-at-start
play $seed "wait $prompt
tap Esc
wait 2000
tap Y
wait 2000
press Alt X"
expect_rc 0
[[ $(trace_count 1) == 1 ]] || fail "esc-at-start: game 1 played $(($(trace_count 1) - 1)) frames"
[[ $(trace_count 2) == 1 ]] || fail "esc-at-start: Y at the new-game prompt did not set up game 2"
cmp -s "$run/data/zelkaroo.001" <(head -c 1500 /dev/zero) || fail "esc-at-start: the table was written"
expect_farewell

# --- Up and Esc held together count as Esc.
new_run up-and-esc
play $seed "wait $prompt
press Up Esc
wait 200
release Up Esc
wait 2000
tap Enter
wait 2000
press Alt X"
expect_rc 0
[[ $(trace_count 1) == 1 ]] || fail "up-and-esc: the game started"
[[ $(trace_count 2) == 1 ]] || fail "up-and-esc: Enter at the new-game prompt did not set up game 2"

# --- Up alone starts the game (the check above would pass on a dead prompt).
new_run up-alone
play $seed "wait $prompt
tap Up
wait 300
press Alt X"
expect_rc 0
frames=$(($(trace_count 1) - 1))
((frames > 5)) || fail "up-alone: only $frames frames played"
[[ "$(trace_lines 1 | tail -n 1 | cut -d, -f16)" == 0 ]] || fail "up-alone: crashed already"
cmp -s "$run/data/zelkaroo.001" <(head -c 1500 /dev/zero) || fail "up-alone: Alt+X in play saved"
expect_farewell

# --- Taps of one millisecond are seen: in play, where the game tests each
# key once a frame, each of seven steering taps, at seven moments of
# the frame, turns the worm, and Alt+X leaves; at the start prompt a digit
# sets the speed (the 9 key: 28 ms a frame).
new_run quick-taps
taps=""
for gap in 31 33 35 37 39 41 43; do taps+=$'\n'"tap Left 1"$'\n'"wait $gap"; done
play $seed "wait $prompt
tap 9 1
wait 100
tap Up
wait 200$taps
press Alt X
wait 1
release Alt X
wait 3000
press Esc" --pace-report "$run/pace.txt" --timeout 20000
frames="$(trace_lines 1 | awk -F, '$2 > 0')"
turns="$(awk -F, '$17 == 1 && last != 1 { ++n } { last = $17 } END { print n + 0 }' <<<"$frames")"
[[ "$turns" == 7 ]] || fail "quick-taps: $turns of 7 taps of Left of 1 ms were seen"
[[ "$rc" == 0 && "$(wc -l <<<"$frames")" -lt 100 ]] || fail "quick-taps: a 1 ms Alt+X did not leave"
grep -q '^stage=play .* machine_median_ms=28.005' "$run/pace.txt" ||
    fail "quick-taps: a 1 ms 0 at the start prompt did not set speed 10: $(grep '^stage=play' "$run/pace.txt")"
expect_farewell

# --- The new-game prompt's answers: N, Esc, and Y with N together end the game.
for answer in "tap N" "tap Esc" "press Y N"; do
    new_run "answer-${answer// /-}"
    play $seed "wait $prompt
tap Esc
wait 2000
$answer
wait 2000"
    expect_rc 0
    [[ $(trace_count 2) == 0 ]] || fail "$answer: a new game was set up"
    expect_farewell
done

# --- Alt+X from every waiting state. The title needs a picture file; any
# bytes will do, an unreadable picture is shown black for its three seconds.
new_run altx-title
head -c 300 /dev/urandom >"$run/data/zelkaroo.002"
play $seed "wait 1500
press Alt X"
expect_rc 0
[[ ! -s "$run/trace.csv" ]] || [[ $(trace_count 1) == 0 ]] || fail "altx-title: a game was set up"
expect_farewell

new_run altx-start-prompt
play $seed "wait $prompt
press Alt X"
expect_rc 0
[[ $(trace_count 1) == 1 ]] || fail "altx-start-prompt: not at the start prompt"
expect_farewell

new_run altx-new-game-prompt
play $seed "wait $prompt
tap Esc
wait 2000
press Alt X"
expect_rc 0
[[ $(trace_count 2) == 0 ]] || fail "altx-new-game-prompt: a second game was set up"
expect_farewell

# Holding P at the new-game prompt waits for its release; Alt+X still leaves.
new_run altx-holding-p
play $seed "wait $prompt
tap Esc
wait 2000
press P
wait 300
press Alt X"
expect_rc 0
expect_farewell

# The name entry: the game of seed 62 earns a place; Alt+X leaves unsaved.
new_run altx-name-entry
play $seed "wait $prompt
tap Up
wait 5000
type AB
press Alt X"
expect_rc 0
last="$(trace_lines 1 | tail -n 1)"
[[ "$(cut -d, -f16 <<<"$last")" == 1 && "$(cut -d, -f11 <<<"$last")" -gt 20 ]] ||
    fail "altx-name-entry: seed $seed no longer crashes with a score (last frame: $last)"
cmp -s "$run/data/zelkaroo.001" <(head -c 1500 /dev/zero) || fail "altx-name-entry: the table was written"
expect_farewell

# Alt+X while the name key X is still held from the pass that typed it.
new_run altx-name-key-held
play $seed "wait $prompt
tap Up
wait 5000
press X
wait 300
press Alt"
expect_rc 0
cmp -s "$run/data/zelkaroo.001" <(head -c 1500 /dev/zero) || fail "altx-name-key-held: the table was written"
expect_farewell

finish
