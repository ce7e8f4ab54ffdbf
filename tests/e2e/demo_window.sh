#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game recorded in the real window (keys typed with xdotool on a virtual X
# server) replays identically headless and in the window: the same exit
# code, the same --trace and the same final state (picture, DAC, high-score
# file). F12 during the window's replay saves both screenshots and does not
# reach the game; the player's folder keeps its own high-score file.
#
#   bash demo_window.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Needs xvfb-run, xauth and xdotool (scripts/install-deps.sh --test).
set -euo pipefail

game="${1:?usage: demo_window.sh <zelkaroo> <source-dir> <build-dir>}"
source_dir="${2:?usage: demo_window.sh <zelkaroo> <source-dir> <build-dir>}"

fail() {
    echo "demo_window: FAIL: $*" >&2
    exit 1
}

source "$(dirname "$0")/window_lib.bash" demo_window
[[ -x "$game" ]] || fail "no game at '$game' (build the target zelkaroo first)"
window_need xvfb-run xauth xdotool
window_under_xvfb 300 1280x1024 "$@"
window_env
# SDL's software renderer (the window's way of presenting where there is a
# GPU, on the CPU here); tests/e2e/window_xvfb.sh covers the window surface.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-demo-window-XXXXXX")"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data" "$work/player"
# The window keeps its place in a config file of the run's own.
export XDG_CONFIG_HOME="$work/config"
cp "$source_dir"/data/zelkaroo.00[23] "$work/data/"
head -c 1500 /dev/zero >"$work/data/zelkaroo.001"
head -c 1500 /dev/urandom >"$work/player/zelkaroo.001"
player_sum="$(sha256sum <"$work/player/zelkaroo.001")"

start() {
    "$game" "$@" >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    window="$(window_wait "$pid")" || fail "no window appeared: $(cat "$work/stderr")"
}

press() { window_press "$window" "$1"; }

# Waits for the game to end; sets $code.
finish() {
    if ! window_ended "$pid" "$1"; then
        press alt+x
        window_ended "$pid" 30 || fail "the game is still running 30 s after Alt+X"
    fi
    pid=""
}

# --- The recording: the title skipped, a game steered left, then right; Esc
# ends it (or, after a crash, answers no at the new-game prompt), N answers
# no (Alt+X if the game is still there after that).
start --dir "$work/data" --seed 99 --record "$work/game.zdm" --trace "$work/recorded.csv" \
    --final-state "$work/recorded.state" --farewell off
sleep 3
press space
sleep 1.5
press Up
sleep 0.3
xdotool keydown Left
sleep 1.5
xdotool keyup Left
xdotool keydown Right
sleep 2
xdotool keyup Right
sleep 1
press Escape
sleep 2.5
press n
finish 5
[[ $code -eq 0 ]] || fail "the recording ended with exit code $code: $(cat "$work/stderr")"
[[ -s "$work/game.zdm" ]] || fail "no demo was written"
frames="$(awk -F, 'NR > 1 && $2 != 0' "$work/recorded.csv" | wc -l)"
((frames > 0)) || fail "no frame of play was recorded (the keys came too early or too late)"

# --- Headless replay, on virtual time.
set +e
"$game" --headless --playdemo "$work/game.zdm" --dir "$work/player" --trace "$work/headless.csv" \
    --final-state "$work/headless.state" >/dev/null 2>"$work/headless.err"
code=$?
set -e
[[ $code -eq 0 ]] || fail "the headless replay ended with $code: $(cat "$work/headless.err")"
cmp -s "$work/recorded.csv" "$work/headless.csv" || fail "the headless replay's trace differs"
cmp -s "$work/recorded.state" "$work/headless.state" || fail "the headless replay's final state differs"

# --- Replay in the window, in real time; F12 on the way.
start --playdemo "$work/game.zdm" --dir "$work/player" --trace "$work/window.csv" \
    --final-state "$work/window.state" --farewell off
sleep 4
press F12
finish 60
[[ $code -eq 0 ]] || fail "the window's replay ended with $code: $(cat "$work/stderr")"
cmp -s "$work/recorded.csv" "$work/window.csv" || fail "the window's replay trace differs"
cmp -s "$work/recorded.state" "$work/window.state" || fail "the window's replay final state differs"
[[ -s "$work/player/zelkaroo-0001.png" && -s "$work/player/zelkaroo-0001-1600x1200.png" ]] ||
    fail "F12 saved no screenshots: $(ls "$work/player")"
[[ "$(sha256sum <"$work/player/zelkaroo.001")" == "$player_sum" ]] ||
    fail "a replay changed the player's high-score file"

echo "demo_window: ok ($frames frames of play)"
