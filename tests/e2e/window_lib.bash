# SPDX-License-Identifier: MIT
# Shared by the scripts that open the game's window on a virtual X server
# (sourced, not run on its own): the tests/e2e/*window*.sh checks,
# scripts/check-window.sh and the window benchmarks in bench/. Keys are typed
# with xdotool, pictures taken with ImageMagick's import; openbox, when a
# check asks for a window manager.
#
#   source "$(dirname "$0")/window_lib.bash" NAME    (NAME heads its messages)
#
# A check's first lines, then:
#
#   window_need xvfb-run xauth xdotool
#   window_under_xvfb 300 1280x1024 "$@"     # from here on under Xvfb
#   window_env
#   "$game" ... & pid=$!
#   window="$(window_wait "$pid")" || fail "no window appeared"
#   window_press "$window" Escape
#   window_quit "$window" "$pid" || fail "Alt+X did not end the game"
#   ((code == 0)) || fail "exit code $code"

window_lib_name="${1:-window}"
window_lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# window_need TOOL...: each is on the PATH, or the script ends naming the
# one that is not.
window_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "$window_lib_name: FAIL: $tool is missing (scripts/install-deps.sh --test installs it)" >&2
            exit 1
        }
    done
}

# window_xvfb_run SECONDS SCREEN COMMAND...: COMMAND on an X server of its
# own with one 24-bit screen of SCREEN (e.g. 1280x1024) and no TCP, ended
# after SECONDS (0: never).
window_xvfb_run() {
    local seconds="$1" screen="$2"
    shift 2
    timeout "$seconds" xvfb-run -a -n "$(window_xvfb_first)" -s "-screen 0 ${screen}x24 -nolisten tcp" "$@"
}

# window_xvfb_first: where xvfb-run -a starts looking for a free display
# number. It takes the first with no lock file, and two checks started at
# once (ctest -j) would both take :99 and one of them would find no X server;
# a start of their own, apart by the process number, keeps them apart.
window_xvfb_first() {
    echo $((100 + ($$ * 7 + RANDOM) % 3900))
}

# window_under_xvfb SECONDS SCREEN [ARG...]: run as the script is started,
# runs it again as "bash $0 ARG..." through window_xvfb_run and ends with its
# exit code; in that second run (ZELKAROO_XVFB_INNER is set) returns at once.
# The screen decides the window's default size: the largest multiple of
# 320x240 that leaves room for a window frame (960x720 on 1280x1024).
window_under_xvfb() {
    [[ -z "${ZELKAROO_XVFB_INNER:-}" ]] || return 0
    local seconds="$1" screen="$2"
    shift 2
    export ZELKAROO_XVFB_INNER=1
    exec timeout "$seconds" xvfb-run -a -n "$(window_xvfb_first)" -s "-screen 0 ${screen}x24 -nolisten tcp" \
        bash "$0" "$@"
}

# window_env: the game's window on the X server and its sound nowhere; under
# the sanitizers, the leaks of the X, GL and SDL libraries (memory they keep
# until the process ends, tests/lsan.supp) left out, so that only the
# program's own count. How the window presents (SDL_RENDER_DRIVER,
# SDL_FRAMEBUFFER_ACCELERATION) is each check's own choice.
window_env() {
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$window_lib_dir/../lsan.supp"
}

# window_wait PID [SECONDS] [any]: prints the id of the game's window
# (titled "Zelkaroo") once it is mapped, or with "any" once it exists (for a
# check that activates it itself: under openbox started moments before, the
# window can stay unmapped until it is activated); fails if the game PID ends
# first or after SECONDS (60).
window_wait() {
    local pid="$1" limit=$((SECONDS + ${2:-60})) window="" visible=(--onlyvisible)
    [[ "${3:-}" != any ]] || visible=()
    while :; do
        window="$(xdotool search "${visible[@]}" --name '^Zelkaroo$' 2>/dev/null | head -n 1)" || true
        [[ -z "$window" ]] || break
        kill -0 "$pid" 2>/dev/null && ((SECONDS < limit)) || return 1
        sleep 0.1
    done
    echo "$window"
}

# window_press WINDOW KEY [SECONDS]: KEY (an xdotool name: Escape, alt+x)
# held for SECONDS (0.2) as a player presses it, WINDOW focused first unless
# it is "". The game reads its key table at its poll points: a press and
# release in one instant could pass unseen.
window_press() {
    [[ -z "$1" ]] || xdotool windowfocus "$1" 2>/dev/null || true
    xdotool keydown "$2"
    sleep "${3:-0.2}"
    xdotool keyup "$2"
}

# window_ended PID SECONDS: whether the game PID (a child of this shell) has
# ended within SECONDS; if it has, its exit code is in $code.
window_ended() {
    local limit=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        ((SECONDS < limit)) || return 1
        sleep 0.05
    done
    # shellcheck disable=SC2034 # for the caller
    { code=0; wait "$1" || code=$?; }
}

# window_quit WINDOW PID [SECONDS]: Alt+X held until the game PID has gone
# (it looks at the keys only once its start-up's console text is done), at
# most SECONDS (30), WINDOW focused first unless it is ""; as window_ended.
window_quit() {
    [[ -z "$1" ]] || xdotool windowfocus "$1" 2>/dev/null || true
    xdotool keydown alt+x 2>/dev/null || true
    local ended=0
    window_ended "$2" "${3:-30}" || ended=1
    xdotool keyup alt+x 2>/dev/null || true
    return "$ended"
}

# window_position WINDOW, window_size WINDOW: where its frame is ("X,Y") and
# its size ("WxH"), as the X server has them.
window_position() { xdotool getwindowgeometry "$1" | awk '/Position/ { print $2 }'; }
window_size() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { print $2 }'; }

# window_grab WINDOW FILE: the window's picture as the X server shows it,
# into FILE (a PNG); fails if the window cannot be read.
window_grab() { import -window "$1" "$2" 2>/dev/null; }

# window_brightness WINDOW FILE: grabs the window into FILE and prints the
# picture's mean brightness (0 black .. 1 white).
window_brightness() {
    window_grab "$1" "$2" || return 1
    convert "$2" -colorspace Gray -format '%[fx:mean]' info:
}

# window_wait_picture WINDOW PID LEVEL FILE [SECONDS]: waits until the
# window's mean brightness passes LEVEL (the start prompt's playfield is far
# brighter than the console's text on black, 0.08 is between), the last
# grab in FILE. Fails with 1 if the game PID ends first, 2 after SECONDS
# (40); the last brightness is then in $window_level.
window_wait_picture() {
    local limit=$((SECONDS + ${5:-40}))
    window_level=0
    while ((SECONDS < limit)); do
        kill -0 "$2" 2>/dev/null || return 1
        window_level="$(window_brightness "$1" "$4" || echo 0)"
        awk -v a="$window_level" -v b="$3" 'BEGIN { exit !(a > b) }' && return 0
        sleep 0.25
    done
    return 2
}

# window_manager on|off: openbox manages the windows from now on, or nothing
# does; its process is $window_wm while it runs. Fails if openbox did not
# start within 10 s. A script that turns it on turns it off in its exit
# trap.
window_wm=""
window_manager() {
    if [[ "$1" == on && -z "$window_wm" ]]; then
        openbox --sm-disable >/dev/null 2>&1 &
        window_wm=$!
        local limit=$((SECONDS + 10))
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
            ((SECONDS < limit)) || return 1
            sleep 0.1
        done
    elif [[ "$1" == off && -n "$window_wm" ]]; then
        kill "$window_wm" 2>/dev/null || true
        wait "$window_wm" 2>/dev/null || true
        window_wm=""
    fi
    return 0
}
