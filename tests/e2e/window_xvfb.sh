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
source_dir="${2:-.}"
build="${3:-.}"

fail() {
    echo "window_xvfb: FAIL: $*" >&2
    exit 1
}

if [[ -z "${ZELKAROO_XVFB_INNER:-}" ]]; then
    [[ -x "$game" ]] || fail "no game at '$game' (build the target zelkaroo first)"
    for tool in xvfb-run xauth xdotool import convert; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test installs it)"
    done
    # A 24-bit screen of 1280x1024: the default window is then 960x720, the
    # largest multiple of 320x240 that leaves room for a window frame.
    ZELKAROO_XVFB_INNER=1 exec timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        bash "$0" "$@"
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The same way of presenting on every machine, GPU or not: our own scaler
# into the window's surface, straight to the X server (what the window picks
# where there is no GPU). tests/e2e/demo_window.sh covers SDL's renderer.
export SDL_FRAMEBUFFER_ACCELERATION=0
# The X and OpenGL libraries keep some of their allocations until the process
# ends; under the sanitizers only the program's own leaks count.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source_dir/tests/lsan.supp"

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
brightness() {
    import -window "$window" "$1" 2>/dev/null || return 1
    convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

# Waits until the window's mean brightness passes $1 (the start prompt's
# playfield is far brighter than the console's text on black).
wait_for_picture() {
    local limit=$((SECONDS + 40)) level=0
    while ((SECONDS < limit)); do
        kill -0 "$pid" 2>/dev/null || fail "the game ended before showing $3"
        level="$(brightness "$2" || echo 0)"
        if awk -v a="$level" -v b="$1" 'BEGIN { exit !(a > b) }'; then return 0; fi
        sleep 0.25
    done
    fail "no $3 in the window after 40 s (last brightness $level)"
}

# A key held for a moment, as a player presses it: the game reads the key
# table at its poll points, so a press and release in one instant could
# pass unseen.
press() {
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool keydown "$@"
    sleep 0.2
    xdotool keyup "$@"
}

# wait_for_exit WHAT [CODE]: the game ends with CODE (default 0).
wait_for_exit() {
    local limit=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < limit)) || fail "the game is still running 30 s after $1"
        sleep 0.1
    done
    local code=0
    wait "$pid" || code=$?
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
    window="$(xdotool search --sync --onlyvisible --name '^Zelkaroo$' | head -n 1)" ||
        fail "no window appeared"
    [[ -n "$window" ]] || fail "no window appeared"
}

# --- Run 1: Esc at the start prompt, then N at the new-game prompt.
start_game
geometry="$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')"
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
window="$(xdotool search --sync --onlyvisible --name '^Zelkaroo$' | head -n 1)" ||
    fail "no window appeared"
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
