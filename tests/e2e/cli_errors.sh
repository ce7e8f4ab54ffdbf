#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The port's command line from outside: bad options and bad scripts end with
# exit code 64, one line naming the problem (then the usage for options), and
# nothing created; --help and --version; the headless timeout's code 124.
#
#   bash cli_errors.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -uo pipefail
game="${1:?usage: $0 <zelkaroo> <source-dir> <build-dir>}"
[[ -x "$game" ]] || { echo "cli_errors: FAIL: no game at '$game'" >&2; exit 1; }
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-cli-errors-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "cli_errors: FAIL: $*" >&2
    failures=$((failures + 1))
}

# run WORDS...: in an empty folder that is also the data folder; sets rc,
# out, err, and made (the files the run left in the folder).
run() {
    rm -rf "$work/run"
    mkdir -p "$work/run"
    (cd "$work/run" && "$game" "$@" >"$work/out" 2>"$work/err")
    rc=$?
    out="$(cat "$work/out")"
    err="$(cat "$work/err")"
    made="$(ls -A "$work/run")"
}

# bad_option PROBLEM WORDS...: exit 64, the problem on the first line, then
# only where the usage is; nothing on standard output, nothing created.
bad_option() {
    local problem="$1"
    shift
    run --headless "$@"
    local label="$*"
    [[ $rc == 64 ]] || fail "[$label] exit code $rc, not 64"
    [[ "$(head -n 1 <<<"$err")" == "zelkaroo: "*"$problem"* ]] ||
        fail "[$label] first line '$(head -n 1 <<<"$err")' does not name '$problem'"
    [[ "$(tail -n +2 <<<"$err")" == "see zelkaroo --help" ]] ||
        fail "[$label] more than the problem and 'see zelkaroo --help': $err"
    [[ -z "$out" ]] || fail "[$label] wrote to standard output"
    [[ -z "$made" ]] || fail "[$label] created: $made"
}

bad_option "--bogus" --bogus
bad_option "--mem" --mem lots
bad_option "at most" --mem 4096
bad_option "--timeout" --timeout -3
bad_option "--seed" --seed 1.5
bad_option "--frame-cost" --frame-cost -1
bad_option "--music-volume" --music-volume 200
bad_option "--cd-door" --cd-door half
bad_option "not a folder" --dir "$work/no-such-folder"
bad_option "not a folder" --dir /etc/hostname
# One form, "zelkaroo: OPTION: why", whatever the option.
bad_option "--seed: '99999999999' is not a whole number from 0 to 4294967295" --seed 99999999999
bad_option "--frame-cost: '1e3' is not milliseconds" --frame-cost 1e3
bad_option "--frame-cost: '0x10' is not milliseconds" --frame-cost 0x10
bad_option "--bogus: not an option of the port" --bogus
# Window options mean nothing headless.
bad_option "--fullscreen: works only in the window" --fullscreen
bad_option "--integer-scale: works only in the window" --integer-scale

# A script with a mistake: FILE:LINE and exit 64 before the game starts
# (no high-score file is created, nothing reaches the console).
printf 'wait 100\n# a comment\npress Alt Q W Frobnicate\n' >"$work/bad.txt"
run --script "$work/bad.txt" --dir .
[[ $rc == 64 ]] || fail "bad script: exit code $rc, not 64"
[[ "$err" == "zelkaroo: $work/bad.txt:3: unknown key 'Frobnicate'" ]] || fail "bad script: '$err'"
[[ -z "$made" ]] || fail "bad script: created $made"
[[ -z "$out" ]] || fail "bad script: the game started"
run --script "$work/none.txt"
[[ $rc == 64 && "$err" == "zelkaroo: $work/none.txt: cannot read the script: No such file or directory" ]] ||
    fail "missing script: $rc '$err'"

# Files the run cannot write say so in the system's words, and the run does
# not end with 0.
run --headless --audio-out /nonexistent-folder/sound.wav --timeout 100
[[ $rc == 64 && "$err" == "zelkaroo: --audio-out: /nonexistent-folder/sound.wav: cannot be written: No such file or directory" ]] ||
    fail "unwritable --audio-out: $rc '$err'"
printf 'wait 5000\npress Alt X\n' >"$work/quit.txt"
run --script "$work/quit.txt" --dir . --final-state /nonexistent-folder/final
[[ $rc == 74 ]] || fail "unwritable --final-state: exit code $rc, not 74"
grep -q "^zelkaroo: --final-state: /nonexistent-folder/final: cannot be written: " <<<"$err" ||
    fail "unwritable --final-state: '$err'"
# --cd-log without --cd: the log shows the game's calls going unanswered.
run --script "$work/quit.txt" --dir . --cd-log cd.log
[[ $rc == 0 ]] || fail "--cd-log alone: exit code $rc"
grep -q "^[0-9.]* 1500h no CD-ROM extension: no answer$" "$work/run/cd.log" ||
    fail "--cd-log alone: no log of the unanswered call"
# A folder named empty: --cd empty is still the empty drive, and says where
# the folder is.
mkdir -p "$work/empty-cwd/empty"
(cd "$work/empty-cwd" && "$game" --script "$work/quit.txt" --cd empty --cd-log log >/dev/null 2>"$work/err")
grep -q "zelkaroo: --cd empty: a drive without a disc; the folder of that name is ./empty" "$work/err" ||
    fail "--cd empty beside a folder of that name: '$(cat "$work/err")'"
grep -q "Device Status 0A12h" "$work/empty-cwd/log" || fail "--cd empty: not an empty drive"

run --help
[[ $rc == 0 ]] || fail "--help: exit code $rc"
grep -q -- "--headless" <<<"$out" || fail "--help: no option list on standard output"
run --version
[[ $rc == 0 && "$out" == "zelkaroo "[0-9]* ]] || fail "--version: $rc '$out'"

# The headless timeout: exit 124 with a message; the console text of the
# start-up is on standard output as UTF-8.
run --headless --timeout 300 --seed 1
[[ $rc == 124 ]] || fail "timeout: exit code $rc, not 124"
grep -q "timed out after 300 ms" <<<"$err" || fail "timeout: message '$err'"
grep -q "■ Zelkaroo v.1.30" <<<"$out" || fail "timeout: no banner in UTF-8 on standard output"

if ((failures > 0)); then
    trap - EXIT
    echo "cli_errors: $failures check(s) failed (files in $work)" >&2
    exit 1
fi
echo "cli_errors: ok"
