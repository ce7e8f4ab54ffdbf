#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up report as the terminal keeps it, the memory threshold, and a
# damaged high-score file stopping the game with its DOS error number.
#
#   bash game_startup.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

memory_short="Memory...not enough. This game needs least 300 KB free conventional memory."

# --- The memory check: 200 KiB passes, 199 KiB ends with the message and 1.
for kib in 199 200 201; do
    new_run "mem-$kib"
    play 1 "wait 3000
press Alt X" --mem "$kib"
    if ((kib < 200)); then
        expect_rc 1
        [[ "$(tail -n 1 "$run/out")" == "$memory_short" ]] || fail "mem $kib: last line '$(tail -n 1 "$run/out")'"
        ! grep -q "Initializing" "$run/out" || fail "mem $kib: went on after the message"
    else
        expect_rc 0
        grep -qx "Memory...enough" "$run/out" || fail "mem $kib: no 'Memory...enough'"
        expect_farewell
    fi
done

# --- The report with every file there (the shipped title picture and font),
# and with none: a new table of 1500 zero bytes is created.
new_run all-files
cp "$source_dir/data/zelkaroo.002" "$source_dir/data/zelkaroo.003" "$run/data/"
play 1 "wait 1000
press Alt X"
expect_rc 0
printf '%s\n' "$banner_line" "" "Memory...enough" "Top 10 data...found." "Images...found." \
    "Font...found." "Initializing CD-ROM drive(s)..." >"$work/expected"
head -n 7 "$run/out" | cmp -s - "$work/expected" || fail "all-files: report differs: $(head -n 7 "$run/out")"
expect_farewell

new_run no-files
rm "$run/data/zelkaroo.001"
play 1 "wait 4000
press Alt X"
expect_rc 0
printf '%s\n' "$banner_line" "" "Memory...enough" "Top 10 data...not found. New created." \
    "Images...Image(s) not found. Will be skipped." "Font...Font not found. Using system font." \
    "Initializing CD-ROM drive(s)..." >"$work/expected"
head -n 7 "$run/out" | cmp -s - "$work/expected" || fail "no-files: report differs: $(head -n 7 "$run/out")"
cmp -s "$run/data/zelkaroo.001" <(head -c 1500 /dev/zero) || fail "no-files: the new table is not 1500 zero bytes"
expect_farewell

# --- A table file cut short is a disk read error when the game reads it
# after the first game (Esc at the start prompt still goes through it).
new_run short-table
head -c 1499 /dev/zero >"$run/data/zelkaroo.001"
play 1 "wait 4000
tap Esc
wait 2000
press Alt X"
expect_rc 100
grep -q "^Runtime error 100 at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$" "$run/out" ||
    fail "short-table: no run-time error report: $(tail -n 2 "$run/out")"
[[ "$(wc -c <"$run/data/zelkaroo.001")" == 1499 ]] || fail "short-table: the file was changed"
# One line on standard error names the file and its size.
[[ "$(cat "$run/err")" == "zelkaroo: $run/data/zelkaroo.001 is 1499 bytes long, where the game reads 1500" ]] ||
    fail "short-table: standard error says '$(cat "$run/err")'"

# --- A folder where the table's file should be cannot be created over.
new_run table-folder
rmdir "$run/data/zelkaroo.001" 2>/dev/null || rm "$run/data/zelkaroo.001"
mkdir "$run/data/zelkaroo.001"
play 1 "wait 4000
press Alt X"
expect_rc 5
grep -q "Runtime error 5 at " "$run/out" || fail "table-folder: no run-time error report"
[[ -d "$run/data/zelkaroo.001" && ! -e "$run/data/zelkaroo.tmp" ]] || fail "table-folder: files left behind"

# --- The start-up time depends on the folder (one second for each missing
# data file, three for a title picture): the first moment the start prompt
# takes Up, as host/headless/script.md gives it. 100 ms earlier is too soon.
starts_at() {
    local files="$1" at="$2" f
    new_run "prompt-${files// /-}-$at"
    rm "$run/data/zelkaroo.001"
    for f in $files; do
        case "$f" in
            001) head -c 1500 /dev/zero >"$run/data/zelkaroo.001" ;;
            *) cp "$source_dir/data/zelkaroo.$f" "$run/data/" ;;
        esac
    done
    play 7 "wait $at
tap Up
wait 1000
press Alt X"
    expect_rc 0
    [[ $(trace_count 1) -gt 1 ]]
}
prompt_times=("001 002 003|4005" "001 003|1309" "001|2307" "|3306" "001 002|5004" "002 003|5004")
for c in "${prompt_times[@]}"; do
    files="${c%|*}"
    at="${c#*|}"
    starts_at "$files" "$at" || fail "files [$files]: Up at $at ms did not start the game"
    ! starts_at "$files" $((at - 100)) || fail "files [$files]: Up at $((at - 100)) ms started the game already"
done

finish
