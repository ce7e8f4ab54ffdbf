#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window as a player meets it, on a virtual X server, each case once
# with no window manager and once under openbox, keys typed with xdotool:
#   taps      xdotool's quick taps (press and release 12 ms apart) are each
#             seen: a digit at the start prompt, steering in play, Alt+X.
#   stays     five starts in a row open the window at the place it had.
#
#   bash window_hands.sh <path-to-zelkaroo> <source-dir> <build-dir> [CASE...]
#
# Needs xvfb-run, xauth, xdotool and openbox (scripts/install-deps.sh --test).
set -euo pipefail
game="${1:?usage: window_hands.sh <zelkaroo> <source-dir> <build-dir> [CASE...]}"
source_dir="${2:-.}"
build="${3:-.}"
shift $(($# < 3 ? $# : 3))
all_cases=(taps stays)
cases=("$@")
((${#cases[@]} > 0)) || cases=("${all_cases[@]}")

fail() {
    echo "window_hands: FAIL: $*" >&2
    failures=$((${failures:-0} + 1))
}

source "$(dirname "$0")/window_lib.bash" window_hands
[[ -x "$game" ]] || { fail "no game at '$game'"; exit 1; }
window_need xvfb-run xauth xdotool openbox
window_under_xvfb 400 1920x1080 "$game" "$source_dir" "$build" "${cases[@]}"
window_env
export SDL_FRAMEBUFFER_ACCELERATION=0
work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    window_manager off
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

# with_wm on|off: openbox manages the windows from now on, or nothing does.
with_wm() { window_manager "$1" || fail "openbox did not start"; }
wm_state() { [[ -n "$window_wm" ]] && echo on || echo off; }

# A fresh folder for the next start: $run (data/ and config/ in it).
new_run() {
    run="$work/run-$((++runs))"
    mkdir -p "$run/data" "$run/config"
}
runs=0

# start [options...]: the game in $run, its window in $win.
start() {
    XDG_CONFIG_HOME="$run/config" "$game" --dir "$run/data" --seed 3 "$@" \
        >"$run/out" 2>"$run/err" &
    pid=$!
    win="$(window_wait "$pid" 30 any)" || fail "no window appeared (window manager $(wm_state)): $(cat "$run/err")"
    sleep 0.5 # mapped, and placed by the window manager
    if [[ -n "$window_wm" ]]; then
        timeout 5 xdotool windowactivate --sync "$win" 2>/dev/null || true
    else
        xdotool windowfocus "$win" 2>/dev/null || true
    fi
    sleep 0.2
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$win" ]] ||
        echo "window_hands: note: the window does not have the focus" >&2
}

# Holds a key as a player does (200 ms).
hold() { window_press "" "$1"; }

# ended SECONDS: whether the game has ended within that time; sets $code.
ended() {
    window_ended "$pid" "$1" || return 1
    pid=""
}

# Ends the game at once (Alt+X held until it has gone).
stop() {
    [[ -n "$pid" ]] || return 0
    window_quit "" "$pid" 20 || { kill "$pid"; wait "$pid" 2>/dev/null || true; }
    pid=""
}

field() {
    awk -v stage="stage=$1" -v name="$2" '$1 == stage {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) print kv[2] } }' "$3"
}

# --- taps: xdotool's own key (press, 12 ms, release) at the start prompt
# sets speed 10 (28 ms a frame, so Left is tested once in 28 ms); twelve
# taps of Left in play each turn the worm (seed 3's worm lives for 4 s); a
# tap of Alt+X leaves at once.
case_taps() {
    new_run
    start --trace "$run/trace.csv" --pace-report "$run/pace.txt"
    sleep 5 # two missing files, then the start prompt
    xdotool key 9
    sleep 0.3
    hold Up
    sleep 0.2
    local i
    for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
        xdotool key Left
        sleep 0.09
    done
    xdotool key alt+x
    if ! ended 3; then
        fail "$1: a tap of Alt+X in play did not leave"
        stop
    fi
    local turns
    turns="$(awk -F, 'NR > 1 && $2 > 0 { if ($17 == 1 && last != 1) ++n; last = $17 }
        END { print n + 0 }' "$run/trace.csv")"
    [[ "$turns" == 12 ]] || fail "$1: $turns of 12 taps of Left were seen in play"
    local frame
    frame="$(field play machine_median_ms "$run/pace.txt")"
    [[ "$frame" == 28.005 ]] || fail "$1: a tap of 9 at the start prompt gave frames of $frame ms, want 28.005"
}

# --- stays: placed at 320,60 and moved nowhere, five starts in a row keep
# it there (the config file's position is where the frame is, as the window
# is opened); the place in the file is the one it opened at.
case_stays() {
    new_run
    local conf="$run/config/zelkaroo/zelkaroo.conf" first="" now i
    mkdir -p "${conf%/*}"
    printf '[window]\nposition = 320,60\nsize = 960x720\n' >"$conf"
    for i in 1 2 3 4 5; do
        start
        sleep 0.5
        now="$(xdotool getwindowgeometry "$win" | awk '/Position/ { print $2 }')"
        stop
        [[ -n "$first" ]] || first="$now"
        [[ "$now" == "$first" ]] || { fail "$1: start $i opened at $now, the first at $first"; return; }
        grep -q '^position = 320,60$' "$conf" ||
            { fail "$1: start $i wrote $(grep '^position' "$conf")"; return; }
    done
}

for wm_state in ${ZELKAROO_WM_STATES:-off on}; do
    with_wm "$wm_state"
    for c in "${cases[@]}"; do
        "case_$c" "$c (window manager $wm_state)"
        stop
    done
done
with_wm off

if ((failures > 0)); then
    echo "window_hands: $failures check(s) failed" >&2
    exit 1
fi
echo "window_hands: OK"
