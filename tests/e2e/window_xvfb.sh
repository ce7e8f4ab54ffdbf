#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real game in a real window, on a virtual X server: the window opens at
# its default size, shows the start prompt, takes keys as a player types them
# (Esc at the start prompt, N at the new-game prompt; Alt+X in a second run;
# SIGTERM in a third; a first start with no --dir in a fourth; SIGTERM with
# standard output closed in a fifth) and the
# program ends with exit code 0 each time.
#
#   bash window_xvfb.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Needs xvfb-run, xauth, xdotool and ImageMagick (scripts/install-deps.sh --test).
# Screenshots are left in <build-dir>/e2e-window/ for a look.
set -euo pipefail

game="${1:?usage: window_xvfb.sh <zelkaroo> <source-dir> <build-dir>}"
build="${3:-.}"

fail() {
    echo "window_xvfb: FAIL: $*" >&2
    exit 1
}

source "$(dirname "$0")/window_lib.bash" window_xvfb
[[ -x "$game" ]] || fail "no game at '$game' (build the target zelkaroo first)"
window_need xvfb-run xauth xdotool import convert
# The default window is 960x720 on 1280x1024.
window_under_xvfb 120 1280x1024 "$@"
window_env
# The same way of presenting on every machine, GPU or not: our own scaler
# into the window's surface, straight to the X server (what the window picks
# where there is no GPU). tests/e2e/demo_window.sh covers SDL's renderer.
export SDL_FRAMEBUFFER_ACCELERATION=0

shots="$build/e2e-window"
mkdir -p "$shots"
data="$(mktemp -d)"
# The window keeps its place in a config file of the run's own.
export XDG_CONFIG_HOME="$data/config"
pid=""
mounted=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    [[ -n "$mounted" ]] && umount "$mounted" 2>/dev/null
    rm -rf "$data"
}
trap cleanup EXIT

# Mean brightness (0..1) of the window's picture, from a screenshot.
brightness() { window_brightness "$window" "$1"; }

# wait_for_picture LEVEL FILE WHAT: waits until the window's mean brightness
# passes LEVEL (the start prompt's playfield is far brighter than the
# console's text on black).
wait_for_picture() {
    window_wait_picture "$window" "$pid" "$1" "$2" 40 && return 0
    (($? == 1)) && fail "the game ended before showing $3"
    fail "no $3 in the window after 40 s (last brightness $window_level)"
}

press() { window_press "$window" "$1"; }

# wait_for_exit WHAT [CODE]: the game ends with CODE (default 0).
wait_for_exit() {
    window_ended "$pid" 30 || fail "the game is still running 30 s after $1"
    pid=""
    [[ $code -eq ${2:-0} ]] ||
        fail "exit code $code after $1 (want ${2:-0}); stderr: $(cat "$data/stderr")"
}

# start_game [closed] [options...]: "closed" starts the game with standard
# output closed.
start_game() {
    if [[ "${1:-}" == closed ]]; then
        shift
        "$game" --dir "$data" "$@" >&- 2>"$data/stderr" &
    else
        "$game" --dir "$data" "$@" >"$data/stdout" 2>"$data/stderr" &
    fi
    pid=$!
    window="$(window_wait "$pid")" || fail "no window appeared: $(cat "$data/stderr")"
}

# --- Run 1: Esc at the start prompt, then N at the new-game prompt (the
# farewell closes at once: tests/e2e/window_farewell.sh has it held).
start_game --farewell off
geometry="$(window_size "$window")"
[[ "$geometry" == "960x720" ]] || fail "default window is $geometry, want 960x720"

wait_for_picture 0.08 "$shots/start_prompt.png" "start prompt"
level="$(brightness "$shots/start_prompt.png")"
awk -v a="$level" 'BEGIN { exit !(a > 0.05) }' || fail "the start prompt is black"

press Escape
# The new-game screen fades in over the playfield; give it a moment.
sleep 1.5
brightness "$shots/new_game_prompt.png" >/dev/null || fail "no screenshot of the new-game prompt"
press n
wait_for_exit "N at the new-game prompt"
grep -q "Initializing CD-ROM drive(s)..." "$data/stdout" ||
    fail "the console's text did not reach standard output"

# --- Run 2: Alt+X at the start prompt leaves at once; the pacing report
# has the prompt's presents, and --verbose its line on standard error.
start_game --pace-report "$data/pace.txt" --verbose
wait_for_picture 0.08 "$shots/start_prompt_2.png" "start prompt"
press alt+x
wait_for_exit "Alt+X at the start prompt"
grep -q '^host window size=960x720 pixels=960x720 presenter=surface' "$data/pace.txt" ||
    fail "the pacing report does not name the window: $(head -n 2 "$data/pace.txt")"
grep -Eq '^stage=prompt .* presents=[1-9]' "$data/pace.txt" ||
    fail "the pacing report has no presents at the start prompt: $(cat "$data/pace.txt")"
grep -q '^zelkaroo: pace: play 0 frames' "$data/stderr" ||
    fail "no pacing line on standard error: $(cat "$data/stderr")"

# --- Run 3: SIGTERM at the start prompt ends the game through its farewell;
# the window backend must leave the signal to the machine.
start_game
wait_for_picture 0.08 "$shots/start_prompt_3.png" "start prompt"
kill -TERM "$pid"
wait_for_exit "SIGTERM at the start prompt"

# --- Run 4: a player's first start with no --dir: the files go to a new
# ~/.local/share/zelkaroo, F12's screenshot to the pictures folder, and the
# window carries the class the desktop entry names.
home="$data/home"
mkdir -p "$home"
(
    unset XDG_DATA_HOME
    HOME="$home" XDG_PICTURES_DIR="$home/Pictures" exec "$game" >"$data/stdout" 2>"$data/stderr"
) &
pid=$!
window="$(window_wait "$pid")" || fail "no window appeared: $(cat "$data/stderr")"
xdotool search --class '^zelkaroo$' | grep -qx "$window" ||
    fail "the window's class is not zelkaroo, which the desktop entry names"
wait_for_picture 0.08 "$shots/start_prompt_4.png" "start prompt"
press F12
sleep 0.5
press alt+x
wait_for_exit "Alt+X at the first start"
[[ -f "$home/.local/share/zelkaroo/zelkaroo.001" ]] ||
    fail "no high-score file in ~/.local/share/zelkaroo: $(ls -R "$home")"
[[ -f "$home/Pictures/zelkaroo/zelkaroo-0001.png" ]] || fail "no screenshot in the pictures folder"
grep -qF "screenshot $home/Pictures/zelkaroo/zelkaroo-0001.png" "$data/stderr" ||
    fail "the screenshot's message does not name its path: $(cat "$data/stderr")"

# --- Run 5: standard output closed. The first file the window opens (its
# X connection) must not become the console's standard output, or the
# console's text lands in the X protocol.
start_game closed
wait_for_picture 0.08 "$shots/start_prompt_5.png" "start prompt"
kill -TERM "$pid"
wait_for_exit "SIGTERM with standard output closed"

# --- Run 6: F12 with the screenshots' folder on a full disk (a small memory
# file system; skipped where mounting is not allowed): the line gives the
# system's reason, the game plays on, and the run ends with 74.
mkdir -p "$data/full"
if mount -t tmpfs -o size=64k tmpfs "$data/full" 2>/dev/null; then
    mounted="$data/full"
    head -c 100000 /dev/zero >"$data/full/filler" 2>/dev/null || true  # as much as fits
    start_game --screenshots "$data/full"
    wait_for_picture 0.08 "$shots/start_prompt_6.png" "start prompt"
    press F12
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the game ended at the failed screenshot"
    press alt+x
    wait_for_exit "Alt+X after a screenshot on a full disk" 74
    grep -q "^zelkaroo: no screenshot: $data/full/zelkaroo-0001.png.*: No space left on device$" \
        "$data/stderr" || fail "the failed screenshot's line: $(cat "$data/stderr")"
    [[ "$(ls "$data/full")" == filler ]] || fail "a failed screenshot left: $(ls "$data/full")"
else
    echo "window_xvfb: the full-disk screenshot is skipped (no tmpfs mount allowed here)"
fi

echo "window_xvfb: OK (screenshots in $shots)"
