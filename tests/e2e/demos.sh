#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The demos of tests/expected/demos replay to the state their recording ended
# in: the final picture, DAC and high-score table, and the same --trace,
# compared with the stored NAME.hash (made by scripts/regenerate-golden.sh).
# A replay never writes
# the player's folder; --timedemo prints its one line; damaged demos, demos
# of another version and demos that end early are refused with exit code 65
# and write nothing.
#
#   bash demos.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/replay_lib.bash" "$0" "$@"
demos="$expected/demos"

count=0
for demo in "$demos"/*.zdm; do
    name="$(basename "$demo" .zdm)"
    count=$((count + 1))
    replay_matches "$demo" "$work/$name" || continue

    set +e
    line="$("$game" --timedemo "$demo" 2>"$work/$name.timedemo.err")"
    rc=$?
    set -e
    [[ $rc -eq 0 ]] || fail "$name: --timedemo exit code $rc: $(cat "$work/$name.timedemo.err")"
    [[ "$line" =~ ^timedemo:\ [0-9]+\ frames\ of\ play\ in\ [0-9.]+\ s:\ [0-9.]+\ frames\ per\ second\ \([0-9.]+\ s\ in\ all,\ with\ the\ prompts\)$ ]] ||
        fail "$name: --timedemo printed '$line'"
    # The trace has a line for each frame of play and one for each game's start.
    frames="$(awk -F, 'NR > 1 && $2 != 0' "$work/$name.csv" | wc -l)"
    [[ "$line" == "timedemo: $frames frames of play in "* ]] ||
        fail "$name: --timedemo counted other than the $frames frames of the trace: '$line'"
done
((count >= 3)) || fail "only $count demos in $demos"

# Every shown frame as PNG while a demo replays.
mkdir -p "$work/capture"
replay "$demos/wave.zdm" "$work/capture-run" --capture "$work/capture"
[[ $rc -eq 0 ]] || fail "capture: exit code $rc"
frames=("$work"/capture/frame-*.png)
((${#frames[@]} > 100)) || fail "capture: only ${#frames[@]} frames written"

# Refused demos: exit code 65, one line, nothing written (no trace, no state,
# nothing in the folder).
refuse() {
    local label="$1" demo="$2" expect="$3"
    rm -f "$work/refused".*
    replay "$demo" "$work/refused"
    [[ $rc -eq 65 ]] || fail "$label: exit code $rc, expected 65"
    [[ "$(wc -l <"$work/refused.err")" -eq 1 ]] || fail "$label: not one line: $(cat "$work/refused.err")"
    grep -q -- "$expect" "$work/refused.err" || fail "$label: '$(cat "$work/refused.err")' does not say '$expect'"
    [[ ! -e "$work/refused.csv" && ! -e "$work/refused.state" ]] || fail "$label: a trace or state was written"
    check_player_folder "$label"
}
good="$demos/circle.zdm"
size="$(stat -c %s "$good")"
head -c $((size - 10)) "$good" >"$work/truncated.zdm"
refuse truncated "$work/truncated.zdm" "truncated"
cp "$good" "$work/corrupted.zdm"
printf '\x55' | dd of="$work/corrupted.zdm" bs=1 seek=$((size / 2)) conv=notrunc status=none
refuse corrupted "$work/corrupted.zdm" "checksum"
cp "$good" "$work/version.zdm"
printf '\x02' | dd of="$work/version.zdm" bs=1 seek=8 conv=notrunc status=none
refuse "another version" "$work/version.zdm" "demo format version 2"
refuse "not a demo" "$demos/circle.keys" "not a demo file"

# A recording the machine cut off (a time-out) ends before the game does.
mkdir -p "$work/cut"
cp "$source_dir"/data/zelkaroo.00[23] "$work/cut/"
set +e
"$game" --headless --dir "$work/cut" --seed 5 --timeout 4000 --record "$work/cut.zdm" >/dev/null 2>&1
rc=$?
set -e
[[ $rc -eq 124 ]] || fail "cut-off recording: exit code $rc, expected 124"
replay "$work/cut.zdm" "$work/cut-replay"
[[ $rc -eq 65 ]] || fail "cut-off replay: exit code $rc, expected 65"
grep -q "cut off" "$work/cut-replay.err" || fail "cut-off replay said '$(cat "$work/cut-replay.err")'"

# Options that a replay takes from its demo are bad input.
set +e
"$game" --playdemo "$good" --seed 3 >/dev/null 2>"$work/usage.err"
rc=$?
set -e
[[ $rc -eq 64 ]] || fail "--playdemo with --seed: exit code $rc, expected 64"

finish
