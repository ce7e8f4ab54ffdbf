#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window remembers its place: moved and resized by the player, put in
# fullscreen with F11 and left with Alt+X, it writes its size, position,
# display and fullscreen into the config file, keeps the player's own lines
# and comments, and opens there again; F11 takes it back to the remembered
# window. With --no-config nothing is read or written.
#
#   bash window_remember.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Needs xvfb-run, xauth and xdotool (scripts/install-deps.sh --test).
set -euo pipefail
game="${1:?usage: window_remember.sh <zelkaroo> <source-dir> <build-dir>}"

fail() {
    echo "window_remember: FAIL: $*" >&2
    exit 1
}

source "$(dirname "$0")/window_lib.bash" window_remember
[[ -x "$game" ]] || fail "no game at '$game'"
window_need xvfb-run xauth xdotool
window_under_xvfb 150 1600x1200 "$@"
window_env
work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
conf="$XDG_CONFIG_HOME/zelkaroo/zelkaroo.conf"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

start() {
    "$game" "$@" >"$work/out" 2>"$work/err" &
    pid=$!
    win="$(window_wait "$pid")" || fail "no window"
    sleep 1.5
}
press() {
    window_press "$win" "$1"
    sleep 0.5
}
place() { echo "$(window_position "$win") $(window_size "$win")"; }
# Alt+X held until the game has left.
quit() {
    window_quit "$win" "$pid" 30 || fail "the game is still running 30 s after Alt+X"
    pid=""
    [[ $code == 0 ]] || fail "exit code $code; stderr: $(cat "$work/err")"
}
value() { awk -F' *= *' -v k="$1" '$1 == k { v = $2 } END { print v }' "$conf"; }

# First start: no file. Moved, resized, fullscreen, left.
start
xdotool windowmove "$win" 100 50
xdotool windowsize "$win" 1000 750
sleep 1
[[ "$(place)" == "100,50 1000x750" ]] || fail "the window did not move: $(place)"
press F11
quit
[[ -f "$conf" ]] || fail "no config file written"
[[ "$(value size)" == 1000x750 && "$(value position)" == 100,50 && "$(value display)" == 0 &&
    "$(value fullscreen)" == yes ]] || fail "written: $(cat "$conf")"

# The player's own lines and comments, then a start in fullscreen, F11 back
# to the remembered window, and the end.
printf '# my notes\n[sound]\nmusic-volume = 40 ; quieter\n' >>"$conf"
sed -i 's/^\[window\]$/[window]\n# the old look\nscaler = nearest/' "$conf"
cp "$conf" "$work/before"
start
press F11
[[ "$(place)" == "100,50 1000x750" ]] || fail "out of fullscreen the window is at $(place)"
quit
[[ "$(value fullscreen)" == no ]] || fail "fullscreen not written back: $(cat "$conf")"
diff <(grep -v '^fullscreen' "$work/before") <(grep -v '^fullscreen' "$conf") >/dev/null ||
    fail "the player's lines changed: $(diff "$work/before" "$conf")"

# Third start: where it was left.
start
[[ "$(place)" == "100,50 1000x750" ]] || fail "the third start is at $(place)"
quit

# --no-config: the default window, and the file untouched.
cp "$conf" "$work/before"
start --no-config
[[ "$(place)" != "100,50 1000x750" ]] || fail "--no-config read the file"
xdotool windowmove "$win" 300 300
sleep 0.5
quit
cmp -s "$work/before" "$conf" || fail "--no-config wrote the file"
echo "window_remember: OK"
