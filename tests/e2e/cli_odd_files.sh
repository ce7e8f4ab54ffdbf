#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Files that are not what they seem: a named pipe, a device, a folder or a
# link where the port reads or writes a file of its own (script, demo, CUE
# sheet, recording, snapshot, data files). Nothing hangs, nothing is
# followed or replaced that should not be, and each refusal is one line.
#
#   bash cli_odd_files.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -uo pipefail
game="${1:?usage: $0 <zelkaroo> <source-dir> <build-dir>}"
[[ -x "$game" ]] || { echo "cli_odd_files: FAIL: no game at '$game'" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-odd-files-XXXXXX")"
mounted=""
cleanup() {
    [[ -n "$mounted" ]] && umount "$mounted" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "cli_odd_files: FAIL: $*" >&2
    failures=$((failures + 1))
}

mkfifo "$work/pipe"
mkdir -p "$work/folder" "$work/data"
head -c 1500 /dev/zero >"$work/data/zelkaroo.001"
printf 'wait 2500\npress Alt X\n' >"$work/quit.txt"

# run WORDS...: headless in $work/data, at most 20 s; sets rc and err.
run() {
    timeout 20 "$game" --headless --dir "$work/data" "$@" >"$work/out" 2>"$work/err"
    rc=$?
    err="$(cat "$work/err")"
}

# refused CODE WHAT WORDS...: ends at once with CODE and one line naming WHAT.
refused() {
    local code="$1" what="$2"
    shift 2
    run "$@"
    local label="$*"
    [[ $rc == "$code" ]] || fail "[$label] exit code $rc, not $code"
    [[ $(wc -l <"$work/err") == 1 && "$err" == *"$what"* ]] || fail "[$label] says '$err'"
}

refused 64 "$work/pipe: cannot read the script: is not a regular file" --script "$work/pipe"
refused 64 "/dev/zero: cannot read the script: is not a regular file" --script /dev/zero
refused 64 "$work/folder: cannot read the script: is not a regular file" --script "$work/folder"
refused 65 "$work/pipe: is not a regular file" --playdemo "$work/pipe"
refused 73 "the demo cannot be written: $work/pipe: is not a regular file" --record "$work/pipe" \
    --script "$work/quit.txt"
[[ -p "$work/pipe" ]] || fail "--record replaced the named pipe"

# A script larger than 16 MiB is refused rather than read whole.
head -c $((16 * 1024 * 1024 + 1)) /dev/zero | tr '\0' '#' >"$work/huge.txt"
refused 64 "cannot read the script: is larger than 16777216 bytes" --script "$work/huge.txt"

# A CUE sheet that is a pipe: the drive has no disc, the game plays on.
run --cd "$work/pipe" --script "$work/quit.txt"
[[ $rc == 0 && "$err" == *"$work/pipe: is not a regular file"* ]] || fail "--cd pipe: $rc '$err'"

# A snapshot onto a pipe fails with 74 and leaves the pipe.
printf 'wait 2500\nsnap %s\npress Alt X\n' "$work/pipe" >"$work/snap.txt"
run --script "$work/snap.txt"
[[ $rc == 74 && -p "$work/pipe" ]] || fail "snap onto a pipe: $rc '$err'"

# --record through a link: the link stays, its target holds the demo.
mkdir -p "$work/shared"
ln -s "$work/shared/game.zdm" "$work/link.zdm"
run --record "$work/link.zdm" --script "$work/quit.txt"
[[ $rc == 0 && -L "$work/link.zdm" && -s "$work/shared/game.zdm" ]] || fail "--record via a link: $rc '$err'"
[[ ! -e "$work/shared/game.zdm.part" && ! -e "$work/link.zdm.part" ]] || fail "--record left a .part file"

# A planted FILE.part link is not written through.
echo "keep" >"$work/victim"
ln -s "$work/victim" "$work/planted.zdm.part"
run --record "$work/planted.zdm" --script "$work/quit.txt"
[[ $rc == 0 && "$(cat "$work/victim")" == keep && -s "$work/planted.zdm" ]] ||
    fail "--record wrote through a planted .part link: $rc '$err'"

# A --trace or --cd-log file that fails on the way: said once, the game is
# played to its farewell, and the run ends with 74 instead of 0.
printf 'wait 2500\ntap Up\nwait 1000\npress Alt X\n' >"$work/play.txt"
for output in "--trace /dev/full|the trace file" "--cd-log /dev/full|the CD log"; do
    read -r -a words <<<"${output%|*}"
    run --seed 5 --cd empty --script "$work/play.txt" "${words[@]}"
    [[ $rc == 74 ]] || fail "[${output%|*}] exit code $rc, not 74"
    [[ "$err" == "zelkaroo: cannot write ${output#*|} /dev/full: No space left on device;"* &&
        $(wc -l <"$work/err") == 1 ]] || fail "[${output%|*}] says '$err'"
    [[ $(grep -c "Zelkaroo v.1.30" "$work/out") == 2 ]] || fail "[${output%|*}] no farewell"
done

# Data files that are named pipes: nothing hangs. A picture or font that is
# one is "not found" (one line says why); a table that is one stops the
# start with access denied and stays.
for f in 001 002 003; do
    rm -rf "$work/pipes" && mkdir -p "$work/pipes"
    head -c 1500 /dev/zero >"$work/pipes/zelkaroo.001"
    rm -f "$work/pipes/zelkaroo.$f" && mkfifo "$work/pipes/zelkaroo.$f"
    timeout 20 "$game" --headless --dir "$work/pipes" --seed 5 --script "$work/quit.txt" \
        >"$work/out" 2>"$work/err"
    rc=$?
    [[ $rc == "$([[ $f == 001 ]] && echo 5 || echo 0)" ]] || fail "zelkaroo.$f a pipe: exit code $rc"
    [[ "$(cat "$work/err")" == "zelkaroo: zelkaroo.$f is not a regular file; the game cannot open it" ]] ||
        fail "zelkaroo.$f a pipe: says '$(cat "$work/err")'"
    [[ -p "$work/pipes/zelkaroo.$f" ]] || fail "zelkaroo.$f a pipe: replaced"
done

# The table kept elsewhere through a link: a saved score goes to the link's
# target, and the link stays. A link of another name (zelkaroo.tmp, the
# temporary name of old) is neither followed nor touched.
rm -rf "$work/linked" && mkdir -p "$work/linked/data" "$work/linked/shared"
head -c 1500 /dev/zero >"$work/linked/shared/scores"
ln -s ../shared/scores "$work/linked/data/zelkaroo.001"
echo keep >"$work/linked/victim"
ln -s "$work/linked/victim" "$work/linked/data/zelkaroo.tmp"
printf 'wait 4000\ntap Up\nwait 5000\ntype LINK\ntap Enter\nwait 2000\ntap N\nwait 1000\n' >"$work/score.txt"
timeout 60 "$game" --headless --dir "$work/linked/data" --seed 62 --script "$work/score.txt" \
    >"$work/out" 2>"$work/err"
rc=$?
[[ $rc == 0 ]] || fail "linked table: exit code $rc ($(cat "$work/err"))"
[[ -L "$work/linked/data/zelkaroo.001" ]] || fail "linked table: the link was replaced"
grep -q LINK "$work/linked/shared/scores" || fail "linked table: the score did not reach the target"
[[ "$(stat -c %s "$work/linked/shared/scores")" == 1500 ]] || fail "linked table: target not 1500 bytes"
[[ "$(cat "$work/linked/victim")" == keep ]] || fail "a planted zelkaroo.tmp link was written through"
[[ -L "$work/linked/data/zelkaroo.tmp" ]] || fail "a player's zelkaroo.tmp link was removed"
left="$(cd "$work/linked" && ls -A data shared | grep -Ev '^(data:|shared:|zelkaroo\.001|zelkaroo\.tmp|scores|)$')"
[[ -z "$left" ]] || fail "linked table: temporary files left: $left"

# --record on a full disk is refused before the game, not after it (a small
# memory file system; skipped where mounting is not allowed).
mkdir -p "$work/full"
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
    mounted="$work/full"
    head -c 60000 /dev/zero >"$work/full/filler" 2>/dev/null
    refused 73 "the demo cannot be written: $work/full/game.zdm" --record "$work/full/game.zdm" \
        --script "$work/quit.txt"
    [[ ! -s "$work/out" ]] || fail "--record on a full disk: the game was played first"
    [[ "$(ls "$work/full")" == filler ]] || fail "--record on a full disk left: $(ls "$work/full")"
else
    echo "cli_odd_files: the full-disk case is skipped (no tmpfs mount allowed here)"
fi

if ((failures > 0)); then
    trap - EXIT
    [[ -n "$mounted" ]] && umount "$mounted" 2>/dev/null  # the files stay, the mount goes
    echo "cli_odd_files: $failures check(s) failed (files in $work)" >&2
    exit 1
fi
echo "cli_odd_files: ok"
