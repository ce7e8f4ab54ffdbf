#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game opens its window on a virtual X server and shows the start
# prompt: the window's picture comes to be the same, pixel for pixel, as the
# headless game's capture of the prompt at the window's size (both scale with
# the same scaler); Alt+X then ends the game with exit code 0.
#
#   scripts/check-window.sh <game> <data-dir> [<screenshot.png>]
#
# <game> is a program or a script that starts one (for another machine's
# game, through its emulator); <data-dir> holds the shipped files the game
# is to use (zelkaroo.002, zelkaroo.003). The window's screenshot is kept
# where the third argument says. Needs xvfb-run, xauth, xdotool and
# ImageMagick (scripts/install-deps.sh --test).
set -euo pipefail
game="${1:?usage: check-window.sh <game> <data-dir> [<screenshot.png>]}"
shipped="${2:?usage: check-window.sh <game> <data-dir> [<screenshot.png>]}"
keep="${3:-}"

fail() {
  echo "check-window: FAIL: $*" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/window_lib.bash" check-window
window_need xvfb-run xauth xdotool import compare
# The default window is 960x720 on 1280x1024.
window_under_xvfb 300 1280x1024 "$@"
window_env
# The window's own scaler into its surface, as the headless capture scales.
export SDL_FRAMEBUFFER_ACCELERATION=0
# With no session bus, SDL's D-Bus library would try to start one; a game
# run by qemu-user then hangs before its window. A bus that is not there is
# asked once and given up.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/zelkaroo-no-bus"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-window-XXXXXX")"
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/headless" "$work/window" "$work/capture"
# ZELKAROO_WINDOW_DATA_EMPTY=1: the window's data folder starts empty, so
# the game must find its shipped files where it was installed.
dirs=(headless window)
[[ "${ZELKAROO_WINDOW_DATA_EMPTY:-0}" == 1 ]] && dirs=(headless)
for dir in "${dirs[@]}"; do
  cp "$shipped/zelkaroo.002" "$shipped/zelkaroo.003" "$work/$dir/"
done
# A fixed seed makes the same playfield in both runs. The start prompt
# waits for a key with nothing moving: at 8 s of machine time the title
# (3 s) and the fade-in are long over.
seed=20
printf 'wait 8000\npress Alt X\n' >"$work/script"
"$game" --headless --no-config --seed "$seed" --dir "$work/headless" --script "$work/script" \
  --capture "$work/capture" --capture-size 960x720 --capture-rate 1 >/dev/null 2>"$work/headless.err" ||
  fail "the headless game failed: $(head -c 300 "$work/headless.err")"
expected="$work/capture/frame-000008.png"
[[ -s "$expected" ]] || fail "the headless game captured no frame at 8 s: $(ls "$work/capture" | tail -n 3)"

started=$SECONDS
"$game" --no-config --seed "$seed" --dir "$work/window" >"$work/stdout" 2>"$work/stderr" &
pid=$!
window="$(window_wait "$pid" 120)" || fail "no window after $((SECONDS - started)) s: $(head -c 300 "$work/stderr")"
opened=$((SECONDS - started))
geometry="$(window_size "$window")"
[[ "$geometry" == "960x720" ]] || fail "the window is $geometry, want 960x720"

# The title comes first, then the prompt fades in: the window's picture is
# taken every half second until it is the capture's, or for 90 s.
shot="$work/shot.png"
differ=""
limit=$((SECONDS + 90))
while :; do
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its start prompt: $(head -c 300 "$work/stderr")"
  if window_grab "$window" "$shot"; then
    differ="$(compare -metric AE "$shot" "$expected" null: 2>&1 || true)"
    [[ "$differ" == 0 ]] && break
  fi
  ((SECONDS < limit)) ||
    fail "90 s on, the window's picture still differs from the headless start prompt in $differ pixels"
  sleep 0.5
done
prompt=$((SECONDS - started))
[[ -z "$keep" ]] || cp "$shot" "$keep"

window_press "$window" alt+x 0.3
window_ended "$pid" 60 || fail "the game is still running 60 s after Alt+X"
pid=""
[[ $code -eq 0 ]] || fail "exit code $code after Alt+X (want 0): $(head -c 300 "$work/stderr")"
echo "check-window: OK (window after $opened s, the start prompt as captured headless after $prompt s, exit 0)"
