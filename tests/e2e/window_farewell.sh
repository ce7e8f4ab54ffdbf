#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The end of a run in the window, on a virtual X server, each case once with
# no window manager and once under openbox, keys typed with xdotool:
#   held        after N at the new-game prompt the farewell is still in the
#               window 2 s later (and on standard output already); a key
#               then ends the run with 0
#   timed       --farewell 1: the window closes a second after the farewell,
#               with no key
#   off         --farewell off: it closes at once
#   altx        Alt+X at the new-game prompt leaves at once (no waiting)
#   sigterm     SIGTERM while the farewell is held ends the run at once, 0
#   fullscreen  Alt+Enter fills the screen with the picture (4:3 in the
#               middle, nothing cut off), and Alt+Enter again gives the
#               window back at its place and size; --fullscreen fills it too
# and once, with no display at all: exactly one line on standard error and
# exit code 69.
#
#   bash window_farewell.sh <path-to-zelkaroo> <source-dir> <build-dir> [CASE...]
#
# Needs xvfb-run, xauth, xdotool, openbox and ImageMagick
# (scripts/install-deps.sh --test). Grabs are left in <build-dir>/e2e-farewell/.
set -euo pipefail
game="${1:?usage: window_farewell.sh <zelkaroo> <source-dir> <build-dir> [CASE...]}"
source_dir="${2:-.}"
build="${3:-.}"
shift $(($# < 3 ? $# : 3))
all_cases=(held timed off altx sigterm fullscreen)
cases=("$@")
((${#cases[@]} > 0)) || cases=("${all_cases[@]}")

fail() {
    echo "window_farewell: FAIL: $*" >&2
    failures=$((${failures:-0} + 1))
}

source "$(dirname "$0")/window_lib.bash" window_farewell
[[ -x "$game" ]] || { fail "no game at '$game'"; exit 1; }
window_need xvfb-run xauth xdotool openbox import convert
if [[ -z "${ZELKAROO_XVFB_INNER:-}" ]]; then
    # No display: one line, exit 69 (SDL's drivers find nothing to open).
    out="$(mktemp)" err="$(mktemp)"
    code=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
        "$game" --no-config --dir "$(dirname "$out")" >"$out" 2>"$err" || code=$?
    [[ $code == 69 ]] || fail "no display: exit code $code, want 69"
    [[ "$(wc -l <"$err")" == 1 ]] && grep -q '^zelkaroo: no window could be opened' "$err" ||
        fail "no display: not exactly one line on standard error: $(cat "$err")"
    rm -f "$out" "$err"
    export failures="${failures:-0}"
fi
# A 1280x1024 screen: the default window is 960x720, fullscreen shows the
# picture at 1280x960 between two bars of 32 rows.
window_under_xvfb 400 1280x1024 "$game" "$source_dir" "$build" "${cases[@]}"
window_env
export SDL_FRAMEBUFFER_ACCELERATION=0
shots="$build/e2e-farewell"
mkdir -p "$shots"
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    window_manager off
    rm -rf "$work"
}
trap cleanup EXIT
failures="${failures:-0}"

with_wm() { window_manager "$1" || fail "openbox did not start"; }

runs=0
# start [options...]: the game in a fresh folder $run, its window in $win,
# at the start prompt (two files missing: two seconds of start-up, then the
# prompt without the title picture).
start() {
    run="$work/run-$((++runs))"
    mkdir -p "$run/data" "$run/config"
    XDG_CONFIG_HOME="$run/config" "$game" --dir "$run/data" --seed 3 "$@" \
        >"$run/out" 2>"$run/err" &
    pid=$!
    win="$(window_wait "$pid" 30 any)" || { fail "no window appeared: $(cat "$run/err")"; return 1; }
    sleep 0.5
    if [[ -n "$window_wm" ]]; then
        timeout 5 xdotool windowactivate --sync "$win" 2>/dev/null || true
    else
        xdotool windowfocus "$win" 2>/dev/null || true
    fi
    sleep 3.5
}

# Holds a key as a player does (200 ms).
hold() { window_press "" "$1"; }

# Esc at the start prompt, then the new-game prompt has faded in.
to_new_game_prompt() {
    hold Escape
    sleep 1.5
}

# ended SECONDS: whether the game has ended within that time; sets $code.
ended() {
    local limit
    limit="$(awk -v now="$(date +%s.%N)" -v s="$1" 'BEGIN { printf "%.3f", now + s }')"
    while kill -0 "$pid" 2>/dev/null; do
        awk -v now="$(date +%s.%N)" -v l="$limit" 'BEGIN { exit !(now < l) }' || return 1
        sleep 0.05
    done
    code=0
    wait "$pid" || code=$?
    pid=""
}

# Ends whatever is left of a run.
stop() {
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
}

# exit_zero CASE: the run ended with exit code 0.
exit_zero() {
    [[ $code == 0 ]] || fail "$1: exit code $code, want 0: $(cat "$run/err")"
}

# mean FILE GEOMETRY CHANNEL: the mean (0..1) of a part of a grab.
mean() {
    convert "$1" -crop "$2" +repage -format "%[fx:mean.$3]" info:
}

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

case_held() {
    start || return 0
    to_new_game_prompt
    hold n
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        fail "$1: the window closed before the farewell could be read"
        ended 1 || true
        return
    fi
    local shot="$shots/held-$2.png"
    window_grab "$win" "$shot" || { fail "$1: no grab of the window"; return; }
    # The banner's row is white on blue, the rest of the screen dark.
    local banner rest
    banner="$(mean "$shot" 100%x3%+0+0 b)"
    rest="$(mean "$shot" 100%x80%+0+100 r)"
    above "$banner" 0.4 || fail "$1: no blue banner at the top of the window (blue $banner)"
    above 0.1 "$rest" || fail "$1: the screen under the farewell is not dark (red $rest)"
    [[ "$(grep -c 'Zelkaroo v.1.30' "$run/out")" == 2 ]] ||
        fail "$1: the farewell is not on standard output while it is held: $(cat "$run/out")"
    hold space
    ended 2 || { fail "$1: a key did not end the farewell"; return; }
    exit_zero "$1"
}

case_timed() {
    start --farewell 1 || return 0
    to_new_game_prompt
    hold n
    # The fade out and the farewell's fade in take 0.65 s; then a second.
    sleep 1.1
    kill -0 "$pid" 2>/dev/null || fail "$1: the window closed before its second was up"
    ended 2.5 || { fail "$1: still open 3.6 s after N"; return; }
    exit_zero "$1"
}

case_off() {
    start --farewell off || return 0
    to_new_game_prompt
    hold n
    ended 1.5 || { fail "$1: still open 1.7 s after N with --farewell off"; return; }
    exit_zero "$1"
}

case_altx() {
    start || return 0
    to_new_game_prompt
    hold alt+x
    ended 1.5 || { fail "$1: Alt+X at the new-game prompt waited"; return; }
    exit_zero "$1"
}

case_sigterm() {
    start || return 0
    to_new_game_prompt
    hold n
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || { fail "$1: no farewell held"; ended 1 || true; return; }
    kill -TERM "$pid"
    ended 1 || { fail "$1: SIGTERM did not end the held farewell"; return; }
    exit_zero "$1"
}

geometry() { window_size "$win"; }

case_fullscreen() {
    start --farewell off || return 0
    local before
    before="$(geometry)"
    hold alt+Return
    sleep 1.5
    local shot="$shots/fullscreen-$2.png"
    import -window root "$shot" 2>/dev/null || { fail "$1: no grab of the screen"; return; }
    [[ "$(geometry)" == 1280x1024 ]] || fail "$1: the fullscreen window is $(geometry), want 1280x1024"
    # The start prompt's playfield lies in 1280x960 at y 32; its right and
    # bottom parts were missing from a picture cut to the old window's size.
    local right bottom bars
    right="$(mean "$shot" 60x800+1210+100 b)"
    bottom="$(mean "$shot" 1200x80+40+900 b)"
    bars="$(convert "$shot" -crop 1280x30+0+0 +repage -format '%[fx:maxima]' info:)"
    above "$right" 0.1 || fail "$1: the right of the screen is black (blue $right): the picture is cut"
    above "$bottom" 0.1 || fail "$1: the bottom of the screen is black (blue $bottom): the picture is cut"
    above 0.05 "$bars" || fail "$1: the bar above the 4:3 picture is not black ($bars)"
    hold alt+Return
    sleep 1.5
    [[ "$(geometry)" == "$before" ]] || fail "$1: out of fullscreen the window is $(geometry), was $before"
    hold alt+x
    ended 3 || { fail "$1: Alt+X did not end the run"; return; }
    exit_zero "$1"
    # A start in fullscreen covers the screen too.
    start --farewell off --fullscreen || return 0
    shot="$shots/fullscreen-start-$2.png"
    import -window root "$shot" 2>/dev/null || { fail "$1: no grab of the screen"; return; }
    right="$(mean "$shot" 60x800+1210+100 b)"
    above "$right" 0.1 || fail "$1: started in fullscreen, the right of the screen is black (blue $right)"
    hold alt+x
    ended 3 || { fail "$1: Alt+X did not end the run"; return; }
    exit_zero "$1"
}

for wm_state in ${ZELKAROO_WM_STATES:-off on}; do
    with_wm "$wm_state"
    for c in "${cases[@]}"; do
        "case_$c" "$c (window manager $wm_state)" "$wm_state"
        stop
    done
done
with_wm off

if ((failures > 0)); then
    echo "window_farewell: $failures check(s) failed" >&2
    exit 1
fi
echo "window_farewell: OK (grabs in $shots)"
