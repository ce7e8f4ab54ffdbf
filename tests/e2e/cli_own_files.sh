#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No output of the port may write over the game's own files: an output
# option or a script's snap or dump that names the table, the title picture
# or the font in the data folder, by any path, is refused with 64 and one
# line before anything starts; the three files stay as they were.
#
#   bash cli_own_files.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -uo pipefail
game="${1:?usage: $0 <zelkaroo> <source-dir> <build-dir>}"
[[ -x "$game" ]] || { echo "cli_own_files: FAIL: no game at '$game'" >&2; exit 1; }
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-own-files-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "cli_own_files: FAIL: $*" >&2
    failures=$((failures + 1))
}

# A fresh folder: data/ with the three files (recognisable bytes) and sub/,
# the run started in the folder above it.
fresh() {
    rm -rf "$work/run" && mkdir -p "$work/run/data/sub" "$work/run/frames"
    head -c 1500 /dev/zero | tr '\0' '\1' >"$work/run/data/zelkaroo.001"
    printf 'picture' >"$work/run/data/zelkaroo.002"
    printf 'font' >"$work/run/data/zelkaroo.003"
    (cd "$work/run/data" && sha256sum zelkaroo.00?) >"$work/sums"
}

# refused LABEL OPTION PATH: the run with OPTION PATH ends with 64 and one line.
refused() {
    local label="$1"
    shift
    (cd "$work/run" && "$game" --headless --dir data --seed 1 --timeout 2000 "$@" \
        >"$work/out" 2>"$work/err")
    local rc=$? err
    err="$(cat "$work/err")"
    [[ $rc == 64 ]] || fail "[$label] exit code $rc, not 64 ($err)"
    [[ "$err" == "zelkaroo: "*"that is the game's own file data/zelkaroo.00"[123]"; name another file" &&
        $(wc -l <"$work/err") == 1 ]] || fail "[$label] says '$err'"
    [[ ! -s "$work/out" ]] || fail "[$label] the game started"
    (cd "$work/run/data" && sha256sum --quiet -c "$work/sums") || fail "[$label] a game's file changed"
    local made
    made="$(ls -A "$work/run/data" | grep -vx -e 'zelkaroo.00[123]' -e sub -e "${keep:-}")"
    [[ -z "$made" ]] || fail "[$label] created: $made"
}

keep=""
for option in --trace --record --final-state --results --pace-report --cd-log --audio-out; do
    fresh
    refused "$option, the name" "$option" data/zelkaroo.001
    refused "$option, through sub/.." "$option" data/sub/../zelkaroo.002
    refused "$option, in capitals" "$option" data/ZELKAROO.003
    refused "$option, absolute" "$option" "$work/run/data/./zelkaroo.001"
done

# Links: a symbolic one (also one whose target is not there yet: the font a
# player has not put in) and a hard one, in and out of the data folder.
fresh
ln -s data/zelkaroo.001 "$work/run/scores"
ln "$work/run/data/zelkaroo.002" "$work/run/picture"
rm "$work/run/data/zelkaroo.003"
(cd "$work/run/data" && sha256sum zelkaroo.00[12]) >"$work/sums"
ln -s ../data/zelkaroo.003 "$work/run/frames/dangling"
refused "a link" --trace scores
refused "a hard link" --final-state picture
refused "a link to a file not there yet" --record frames/dangling
[[ ! -e "$work/run/data/zelkaroo.003" ]] || fail "the font was made through the link"

# The frames of --capture: one already there that links to the table.
fresh
ln -s ../data/zelkaroo.001 "$work/run/frames/frame-000001.png"
refused "a capture frame that links to the table" --capture frames

# A script's snap and dump (its names are the script's, from where the run starts).
fresh
printf 'wait 100\nsnap data/zelkaroo.002\n' >"$work/run/snap.txt"
printf 'wait 100\ndump data/sub/../zelkaroo.001\n' >"$work/run/dump.txt"
refused "snap" --script snap.txt
refused "dump" --script dump.txt

# Other names, in the data folder and out of it, are outputs as always.
fresh
(cd "$work/run" && "$game" --headless --dir data --seed 1 --timeout 2000 --trace data/zelkaroo.csv \
    --final-state zelkaroo.001 >/dev/null 2>"$work/err")
rc=$?
[[ $rc == 124 && -s "$work/run/zelkaroo.001" ]] ||
    fail "an output beside the data folder was refused: $rc $(cat "$work/err")"
(cd "$work/run/data" && sha256sum --quiet -c "$work/sums") || fail "a game's file changed"

if ((failures > 0)); then
    echo "cli_own_files: $failures check(s) failed" >&2
    exit 1
fi
echo "cli_own_files: ok"
