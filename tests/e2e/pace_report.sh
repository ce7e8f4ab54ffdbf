#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pacing report of a headless run (--pace-report FILE, --verbose): on
# virtual time every frame of play at speed 3 takes the model's 14 ms and a
# poll (10 ms of writing the picture, the 4 ms Delay, five polls of 1 us),
# at speed 1 its 10 ms; the title picture its three seconds; a headless
# run presents nothing, so the report has no presents.
#
#   bash pace_report.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

# A value of a stage's line of the report.
field() {
    awk -v stage="stage=$1" -v name="$2" '$1 == stage {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) print kv[2] } }' \
        "$run/pace.txt"
}

for speed in 3 1; do
    new_run "speed-$speed"
    cp "$source_dir/data/zelkaroo.002" "$run/data/"
    keys="wait 5500"
    [[ $speed == 1 ]] && keys+=$'\ntap 0\nwait 200'
    keys+=$'\ntap Up\nwait 1000\npress Alt X'
    # Seed 62's worm lives for some 80 frames after Up.
    play 62 "$keys" --pace-report "$run/pace.txt" --verbose
    expect_rc 0
    [[ -s "$run/pace.txt" ]] || { fail "speed $speed: no report"; continue; }
    want=$([[ $speed == 3 ]] && echo 14.005 || echo 10.005)
    got="$(field play machine_median_ms)"
    [[ "$got" == "$want" ]] || fail "speed $speed: a frame of play took $got ms of machine time, want $want"
    frames="$(field play frames)"
    ((frames > 40)) || fail "speed $speed: only $frames frames of play"
    title="$(field title time_machine_ms)"
    awk -v t="$title" 'BEGIN { exit !(t >= 3000 && t < 3030) }' ||
        fail "speed $speed: the title took $title ms of machine time"
    grep -q '^host headless' "$run/pace.txt" || fail "speed $speed: the report does not name the host"
    ! grep -q 'presents=' "$run/pace.txt" || fail "speed $speed: a headless run has presents"
    grep -q "^zelkaroo: pace: play $frames frames" "$run/err" ||
        fail "speed $speed: no pacing line on standard error: $(cat "$run/err")"
done
finish
