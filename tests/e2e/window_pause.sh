#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's pause and its marks, on a virtual X server, each case once
# with no window manager and once under openbox, keys typed with xdotool,
# the window read back with ImageMagick's import:
#   focus     another window takes the keyboard: the worm stops (two grabs
#             a second apart are the same, the pacing report counts the
#             pause and no machine time in it); the keyboard back, it goes
#             on. Under openbox a minimised window pauses too.
#   key       Pause stops the worm and shows "Paused" over the picture (in
#             the window, not in a screenshot taken then); Pause again goes on;
#             Alt+X leaves a paused game.
#   shot      F12 shows "Saved zelkaroo-0001.png" in the window for about
#             two seconds, never in the picture saved; a screenshot that
#             cannot be written says so in the window.
#   demo      a game recorded in the window with pauses in it (Pause, and
#             the focus lost, keys pressed meanwhile) replays headless to
#             the same trace and final state.
#   inactive  --no-pause-when-inactive plays on without the focus.
#
#   bash window_pause.sh <path-to-zelkaroo> <source-dir> <build-dir> [CASE...]
#
# Needs xvfb-run, xauth, xdotool, openbox, xmessage and ImageMagick
# (scripts/install-deps.sh --test).
set -euo pipefail
game="${1:?usage: window_pause.sh <zelkaroo> <source-dir> <build-dir> [CASE...]}"
source_dir="${2:-.}"
build="${3:-.}"
shift $(($# < 3 ? $# : 3))
all_cases=(focus key shot demo inactive)
cases=("$@")
((${#cases[@]} > 0)) || cases=("${all_cases[@]}")

fail() {
    echo "window_pause: FAIL: $*" >&2
    failures=$((${failures:-0} + 1))
}

source "$(dirname "$0")/window_lib.bash" window_pause
[[ -x "$game" ]] || { fail "no game at '$game'"; exit 1; }
window_need xvfb-run xauth xdotool openbox xmessage import convert compare
window_under_xvfb 500 1920x1080 "$game" "$source_dir" "$build" "${cases[@]}"
window_env
export SDL_FRAMEBUFFER_ACCELERATION=0
work="$(mktemp -d)"
pid="" other=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    [[ -n "$other" ]] && kill "$other" 2>/dev/null
    window_manager off
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

with_wm() { window_manager "$1" || fail "openbox did not start"; }
wm_state() { [[ -n "$window_wm" ]] && echo on || echo off; }

# A fresh folder for the next start: $run (data/, config/ and shots/ in it).
new_run() {
    run="$work/run-$((++runs))"
    mkdir -p "$run/data" "$run/config" "$run/shots"
}
runs=0

# focus_on WINDOW: the keyboard goes to that window.
focus_on() {
    if [[ -n "$window_wm" ]]; then
        timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
    else
        xdotool windowfocus "$1" 2>/dev/null || true
    fi
    sleep 0.2
}

# start [options...]: the game in $run, its window in $win, with the
# keyboard. The picture is shown in whole blocks (960x800 in the 1280x960
# window, 3x4 screen pixels to a pixel), so that a grab of the window reads
# back as the 320x200 picture.
launch=()
start() {
    XDG_CONFIG_HOME="$run/config" "${launch[@]}" "$game" --dir "$run/data" --screenshots "$run/shots" --seed 3 \
        --window-size 1280x960 --integer-scale "$@" >"$run/out" 2>"$run/err" &
    pid=$!
    win="$(window_wait "$pid" 30 any)" ||
        fail "no window appeared (window manager $(wm_state)): $(cat "$run/err")"
    sleep 0.5 # mapped, and placed by the window manager
    focus_on "$win"
}

# Another client's window, to take the keyboard away: $other is its process,
# $other_win its window.
open_other() {
    xmessage -geometry 300x100+0+0 -name zelkaroo-other "elsewhere" >/dev/null 2>&1 &
    other=$!
    local limit=$((SECONDS + 10))
    other_win=""
    while [[ -z "$other_win" ]] && ((SECONDS < limit)); do
        other_win="$(xdotool search --classname '^zelkaroo-other$' 2>/dev/null | head -n 1)" || true
        sleep 0.1
    done
    [[ -n "$other_win" ]] || fail "xmessage opened no window"
    sleep 0.3
}
close_other() {
    [[ -n "$other" ]] && kill "$other" 2>/dev/null
    wait "$other" 2>/dev/null || true
    other=""
}

# Holds a key as a player does (200 ms), in whichever window has the keyboard.
hold() { window_press "" "$1"; }

# Ends the game at once (Alt+X held until it has gone); sets $code.
stop() {
    [[ -n "$pid" ]] || return 0
    code=-1
    focus_on "$win"
    window_quit "" "$pid" 20 || { kill "$pid"; wait "$pid" 2>/dev/null || true; }
    pid=""
}

# grab NAME: the picture the window shows now, as 320x200 (the window's
# 960x800 blocks read back one pixel each), in $run/NAME.png.
grab() {
    window_grab "$win" "$run/$1-window.png" || { fail "no grab of the window"; return; }
    convert "$run/$1-window.png" -crop 960x800+160+80 +repage -sample '320x200!' "$run/$1.png"
}

# differ A B: where two 320x200 pictures differ, as WxH+X+Y ("" when they are the same).
differ() {
    local box
    box="$(convert "$1" "$2" -compose difference -composite -threshold 0 \
        -format '%@' info: 2>/dev/null)" || true
    local count
    count="$(compare -metric AE "$1" "$2" null: 2>&1)" || true
    [[ "$count" == 0 ]] && return 0
    echo "$box"
}

field() {
    awk -v stage="stage=$1" -v name="$2" '$1 == stage {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) print kv[2] } }' "$3"
}

# To play at speed 10 (28 ms a frame; seed 3's worm lives for 4 s of play).
begin_play() {
    sleep 5 # two missing files, then the start prompt
    xdotool key 9
    sleep 0.3
    hold Up
}

# --- focus: the worm stands while another window has the keyboard.
case_focus() {
    new_run
    start --trace "$run/trace.csv" --pace-report "$run/pace.txt"
    begin_play
    sleep 0.4
    open_other
    focus_on "$other_win"
    sleep 0.3
    grab away1
    sleep 1.2
    grab away2
    local moved
    moved="$(differ "$run/away1.png" "$run/away2.png")"
    [[ -z "$moved" ]] || fail "$1: the picture changed without the focus ($moved)"
    if [[ -n "$window_wm" ]]; then
        # Given back and taken by minimising the window.
        focus_on "$win"
        sleep 0.3
        xdotool windowminimize --sync "$win" 2>/dev/null || true
        sleep 1
        xdotool windowmap "$win" 2>/dev/null || true
    fi
    focus_on "$win"
    sleep 0.2
    grab back1
    sleep 0.5
    grab back2
    [[ -n "$(differ "$run/back1.png" "$run/back2.png")" ]] ||
        fail "$1: the game did not go on with the focus back"
    close_other
    stop
    local pauses paused wall machine
    pauses="$(field play pauses "$run/pace.txt")"
    paused="$(field play paused_ms "$run/pace.txt")"
    wall="$(field play time_wall_ms "$run/pace.txt")"
    machine="$(field play time_machine_ms "$run/pace.txt")"
    local want=1
    [[ -n "$window_wm" ]] && want=2
    [[ "$pauses" == "$want" ]] || fail "$1: $pauses pauses in play, want $want: $(grep '^stage=play' "$run/pace.txt")"
    awk -v p="${paused:-0}" 'BEGIN { exit !(p >= 1400) }' ||
        fail "$1: paused for ${paused:-no} ms in play, want 1400 or more"
    # Machine time kept with the wall clock, the pauses left out of both.
    awk -v w="${wall:-0}" -v m="${machine:-0}" 'BEGIN { d = w - m; exit !(w > 0 && d < 60 && d > -60) }' ||
        fail "$1: play took $wall ms of the wall clock (pauses left out) and $machine ms of machine time"
}

# --- key: Pause stands the worm still with the mark over it; Pause again
# goes on.
case_key() {
    new_run
    start --trace "$run/trace.csv" --pace-report "$run/pace.txt"
    begin_play
    sleep 0.4
    xdotool key Pause
    sleep 0.3
    hold F12 # the frozen picture, saved as it is
    sleep 2.5 # the screenshot's note gone
    grab paused1
    sleep 1
    grab paused2
    [[ -z "$(differ "$run/paused1.png" "$run/paused2.png")" ]] ||
        fail "$1: the picture changed while paused"
    local shot="$run/shots/zelkaroo-0001.png" mark
    [[ -s "$shot" ]] || fail "$1: no screenshot while paused: $(cat "$run/err")"
    mark="$(differ "$run/paused1.png" "$shot")"
    # "Paused": six characters of 8 dots with half a cell on each side, in
    # the middle of the score's band at the top.
    [[ "$mark" == "56x12+132+4" ]] ||
        fail "$1: the paused window differs from the screenshot at '$mark', want the mark at 56x12+132+4"
    xdotool key Pause
    sleep 0.3
    grab going
    [[ -n "$(differ "$run/paused2.png" "$run/going.png")" ]] ||
        fail "$1: the game did not go on after the second Pause"
    # Alt+X leaves a paused game at once, through the farewell.
    xdotool key Pause
    sleep 0.3
    stop
    [[ "$code" == 0 ]] || fail "$1: Alt+X while paused: exit code $code"
    [[ "$(field play pauses "$run/pace.txt")" == 2 ]] ||
        fail "$1: the pacing report: $(grep '^stage=play' "$run/pace.txt")"
}

# --- shot: the screenshot's note, in the window only.
case_shot() {
    new_run
    start
    sleep 5.5 # the start prompt, standing still
    hold F12
    sleep 0.3
    grab noted
    sleep 2.5
    grab plain
    stop
    local shot="$run/shots/zelkaroo-0001.png" mark
    [[ -s "$shot" ]] || { fail "$1: no screenshot: $(cat "$run/err")"; return; }
    # "Saved zelkaroo-0001.png": 23 characters, at the bottom left.
    mark="$(differ "$run/noted.png" "$shot")"
    [[ "$mark" == "192x12+8+180" ]] ||
        fail "$1: the window differs from its screenshot at '$mark', want the note at 192x12+8+180"
    mark="$(differ "$run/plain.png" "$shot")"
    [[ -z "$mark" ]] || fail "$1: the note was still there after 2.8 s ($mark)"

    # A file-size limit (ulimit -f 8) lets no screenshot be written: the note
    # says so ("No screenshot:" over "File too large", 14 characters wide).
    new_run
    launch=(bash -c 'ulimit -f 8; exec "$@"' ulimit) # 8 KiB: the high-score file, not a picture
    start
    launch=()
    sleep 5.5
    hold F12
    sleep 0.3
    grab failed
    sleep 2.5
    grab plain
    stop
    [[ -e "$run/shots/zelkaroo-0001.png" && -s "$run/shots/zelkaroo-0001.png" ]] &&
        fail "$1: a screenshot was written under ulimit -f 8"
    mark="$(differ "$run/failed.png" "$run/plain.png")"
    [[ "$mark" == "120x20+8+172" ]] ||
        fail "$1: the failed screenshot's note is at '$mark', want 120x20+8+172"
    grep -q "no screenshot: .*File too large" "$run/err" ||
        fail "$1: the failed screenshot's line: $(cat "$run/err")"
}

# --- demo: pauses recorded in the window leave no trace in the demo.
case_demo() {
    new_run
    start --record "$run/game.zdm" --trace "$run/recorded.csv" --final-state "$run/recorded.state"
    begin_play
    xdotool keydown Left
    sleep 0.3
    xdotool key Pause # Left is let go: the game sees its release
    xdotool keyup Left
    sleep 0.5
    hold Right # a paused game takes no keys
    sleep 0.3
    xdotool key Pause
    sleep 0.4
    open_other
    focus_on "$other_win"
    sleep 0.8
    focus_on "$win"
    xdotool keydown Right
    sleep 0.4
    xdotool keyup Right
    close_other
    sleep 0.5
    stop
    [[ $code -eq 0 ]] || fail "$1: the recording ended with exit code $code: $(cat "$run/err")"
    local frames
    frames="$(awk -F, 'NR > 1 && $2 != 0' "$run/recorded.csv" | wc -l)"
    ((frames > 0)) || fail "$1: no frame of play was recorded"
    mkdir -p "$run/replay"
    set +e
    "$game" --headless --playdemo "$run/game.zdm" --dir "$run/replay" --trace "$run/replayed.csv" \
        --final-state "$run/replayed.state" >/dev/null 2>"$run/replay.err"
    local replayed=$?
    set -e
    [[ $replayed -eq 0 ]] || fail "$1: the headless replay ended with $replayed: $(cat "$run/replay.err")"
    cmp -s "$run/recorded.csv" "$run/replayed.csv" || fail "$1: the headless replay's trace differs"
    cmp -s "$run/recorded.state" "$run/replayed.state" ||
        fail "$1: the headless replay's final state differs"
}

# --- inactive: --no-pause-when-inactive plays on without the focus.
case_inactive() {
    new_run
    start --no-pause-when-inactive --pace-report "$run/pace.txt"
    begin_play
    sleep 0.3
    open_other
    focus_on "$other_win"
    grab away1
    sleep 0.5
    grab away2
    [[ -n "$(differ "$run/away1.png" "$run/away2.png")" ]] ||
        fail "$1: the game stopped without the focus"
    close_other
    stop
    [[ "$(field play pauses "$run/pace.txt")" == 0 ]] ||
        fail "$1: the pacing report: $(grep '^stage=play' "$run/pace.txt")"
}

for wm_state in ${ZELKAROO_WM_STATES:-off on}; do
    with_wm "$wm_state"
    for c in "${cases[@]}"; do
        "case_$c" "$c (window manager $wm_state)"
        stop
        close_other
    done
done
with_wm off

if ((failures > 0)); then
    echo "window_pause: $failures check(s) failed" >&2
    exit 1
fi
echo "window_pause: OK"
