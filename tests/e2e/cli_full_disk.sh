#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Outputs that fill the disk or meet a file-size limit (ulimit -f, which
# ends a process with SIGXFSZ unless it is ignored): each stops writing
# with one line giving the system's reason, the game plays on to its
# farewell and saves the score it earned, and the run ends with 74. The
# high-score save itself fails cleanly (run-time error 101, no temporary
# file). The full disk is a 64 KiB memory file system, skipped where
# mounting is not allowed.
#
#   bash cli_full_disk.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -uo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"  # the runs start in their folders
mounted=""
cleanup() {
    [[ -n "$mounted" ]] && umount "$mounted" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

seed=62  # crashes with a score above 0, as in game_highscore.sh
keys="wait 4000
tap Up
wait 5000
type FULL
tap Enter
wait 2000
tap N
wait 1000"

# played LIMIT REASON LABEL OPTIONS...: the game under `ulimit -f LIMIT`
# (blocks of 1 KiB; "unlimited" for none) with OPTIONS: 74, REASON in one
# line of standard error ($lines lines when set), the farewell, the score in
# the table.
played() {
    local limit="$1" reason="$2" label="$3"
    shift 3
    new_run "$label"
    printf '%s\n' "$keys" >"$run/keys.txt"
    (ulimit -f "$limit" && cd "$run" && "$game" --headless --dir data --seed $seed \
        --script keys.txt --timeout 120000 "$@" >out 2>err)
    rc=$?
    expect_rc 74
    [[ $(grep -c "$reason" "$run/err") == "${lines:-1}" ]] ||
        fail "[$label] not ${lines:-1} line(s) with '$reason': $(cat "$run/err")"
    expect_farewell
    grep -q FULL "$run/data/zelkaroo.001" || fail "[$label] the score was not saved"
}

too_large="File too large"
played 2 "$too_large" trace --trace trace.csv
played 2 "$too_large" cd-log --cd-log cd.log
played 2 "$too_large" audio-out --audio-out sound.wav
mkdir -p "$work/frames"
played 2 "$too_large" capture --capture "$work/frames"
printf 'wait 3000\nsnap snap.png\n%s\n' "$keys" >"$work/snap.txt"
played 2 "$too_large" snap --script "$work/snap.txt"
played unlimited "No such file or directory" pace-report --pace-report "$work/none/pace.txt"

# The table's own save under a limit below its 1500 bytes.
new_run table
printf '%s\n' "$keys" >"$run/keys.txt"
(ulimit -f 1 && "$game" --headless --dir "$run/data" --seed $seed --script "$run/keys.txt" \
    >"$run/out" 2>"$run/err")
rc=$?
expect_rc 101
grep -q "^Runtime error 101 at " "$run/out" || fail "table: no run-time error 101 ($(tail -n 1 "$run/out"))"
[[ "$(ls -A "$run/data")" == zelkaroo.001 ]] || fail "table: left $(ls -A "$run/data")"
cmp -s "$run/data/zelkaroo.001" <(head -c 1500 /dev/zero) || fail "table: the old table changed"

# A full disk.
mkdir -p "$work/full"
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
    mounted="$work/full"
    full="No space left on device"
    # fill [BYTES]: the disk full but for what BYTES leave (default: as much as fits).
    fill() {
        rm -rf "${work:?}/full/"*
        head -c "${1:-100000}" /dev/zero >"$work/full/filler" 2>/dev/null
    }
    fill 60000
    played unlimited "$full" full-capture --capture "$work/full"
    fill
    printf 'wait 1\nsnap %s\ndump %s\n%s\n' "$work/full/s.png" "$work/full/d.bin" "$keys" >"$work/snap.txt"
    lines=2 played unlimited "$full" full-snap --script "$work/snap.txt"
    grep -q "cannot write the dump: .*$full" "$run/err" || fail "full-snap: the dump's line"
    fill 60000  # room for the WAV's header: the sound fills the disk during the game
    played unlimited "$full" full-audio-out --audio-out "$work/full/sound.wav"
    fill
    played unlimited "$full" full-pace-report --pace-report "$work/full/pace.txt"
    [[ "$(ls "$work/full")" == filler ]] || fail "half-written files left: $(ls "$work/full")"
else
    echo "$name: the full-disk cases are skipped (no tmpfs mount allowed here)"
fi
# The mount goes even when the files stay for a look.
[[ -n "$mounted" ]] && umount "$mounted" 2>/dev/null
mounted=""
finish
