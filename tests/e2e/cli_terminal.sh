#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the player's terminal gets, case by case: no colour escapes for
# TERM=dumb or NO_COLOR (on a terminal: `script` gives the game one), names
# from outside echoed with their control bytes shown as escapes, a --dir
# longer than a path may be said to be that, a track file that is a link to
# a device said to be one, and a CUE sheet naming a file outside its folder
# played from the file of that name beside it, or reported missing.
#
#   bash cli_terminal.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -uo pipefail
game="${1:?usage: $0 <zelkaroo> <source-dir> <build-dir>}"
[[ -x "$game" ]] || { echo "cli_terminal: FAIL: no game at '$game'" >&2; exit 1; }
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-cli-terminal-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "cli_terminal: FAIL: $*" >&2
    failures=$((failures + 1))
}
esc=$'\e'

# A short run that leaves at once: Alt+X at the start prompt.
printf 'wait 2000\npress Alt X\n' >"$work/quit.txt"

# --- Colours: the console's copy on a terminal, under each environment.
# on_terminal ENV...: the run's terminal output in $work/tty.
on_terminal() {
    rm -rf "$work/data" && mkdir -p "$work/data"
    env "$@" script -qefc "'$game' --headless --dir '$work/data' --seed 3 --script '$work/quit.txt'" \
        "$work/tty" </dev/null >/dev/null 2>&1
}
# Each case: the escapes wanted, then the environment.
for case in "yes TERM=xterm" "no TERM=dumb" "no TERM=xterm NO_COLOR=1" "yes TERM=xterm NO_COLOR="; do
    read -r want envs <<<"$case"
    # shellcheck disable=SC2086
    on_terminal $envs
    got=no
    grep -q "$esc\\[" "$work/tty" && got=yes
    [[ $got == "$want" ]] || fail "colours with $envs: escapes $got, want $want"
done

# --- One line on standard error per case: the run's words, the exit code
# wanted, and what the line must hold.
run() {
    (cd "$work" && timeout 60 "$game" --headless --timeout 3000 "$@" >"$work/out" 2>"$work/err")
    rc=$?
    err="$(cat "$work/err")"
}
check() {
    local label="$1" code="$2" text="$3"
    shift 3
    run "$@"
    [[ $rc == "$code" ]] || fail "$label: exit code $rc, not $code ($err)"
    [[ "$err" == *"$text"* ]] || fail "$label: standard error does not say '$text': $err"
    [[ "$err" != *"$esc"* && "$err" != *$'\a'* && "$err" != *$'\xc2\x9d'* ]] ||
        fail "$label: control bytes reached standard error: $(od -c <<<"$err" | head -n 3)"
}

title=$'\e]0;pwned\a'
check "a folder name with OSC" 64 "'\\x1b]0;pwned\\x07' is not a folder" --dir "$title"
check "an 8-bit OSC" 64 "'\\u009d0;x' is not a folder" --dir $'\xc2\x9d0;x'
check "a demo's name with CSI" 65 "\\x1b[2J.zdm" --playdemo $'\e[2J.zdm'
long="$work$(printf '/%0200d' $(seq 1 25))"
check "--dir past PATH_MAX" 64 "the name is too long for a path" --dir "$long"

# --- CD sources: a track that is a device, sheets that reach outside.
mkdir -p "$work/disc/rips" "$work/elsewhere"
head -c $((2352 * 75)) /dev/urandom >"$work/elsewhere/outside.bin"
ln -s /dev/zero "$work/disc/device.bin"
ln -s "$work/elsewhere/outside.bin" "$work/disc/link.bin"
sheet() { printf 'FILE "%s" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n' "$2" >"$work/disc/$1"; }
sheet device.cue device.bin
sheet climbs.cue ../elsewhere/outside.bin
sheet absolute.cue "$work/elsewhere/outside.bin"
sheet link.cue link.bin
check "a track link to a device" 124 "the file device.bin is a character device, not a track file" \
    --cd "$work/disc/device.cue"
for name in climbs absolute link; do
    check "a sheet that reaches outside ($name)" 124 \
        "is missing (files outside the sheet's folder are not read)" --cd "$work/disc/$name.cue"
done
# The file of that name beside the sheet is the one played.
head -c $((2352 * 75)) /dev/zero >"$work/disc/outside.bin"
check "the bare name beside the sheet" 124 "timed out" --cd "$work/disc/climbs.cue"
[[ "$err" != *"climbs.cue"* ]] || fail "the bare name beside the sheet was not taken: $err"

if ((failures > 0)); then
    echo "cli_terminal: $failures check(s) failed" >&2
    exit 1
fi
echo "cli_terminal: ok"
