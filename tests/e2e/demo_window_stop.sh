#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A demo is checked as the command line is, and any replay can be left. A
# demo whose frame cost is beyond what --frame-cost allows is refused in one
# line with 65, headless and in the window. One at the dearest pace the
# option allows (10 s of machine time a picture) replays in the window (on a
# virtual X server), and SIGTERM or Alt+X ends it through the farewell within
# moments, however long the frame it is in.
#
#   bash demo_window_stop.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Needs xvfb-run, xauth and xdotool (scripts/install-deps.sh --test).
set -uo pipefail

game="${1:?usage: demo_window_stop.sh <zelkaroo> <source-dir> <build-dir>}"
source_dir="${2:?usage: demo_window_stop.sh <zelkaroo> <source-dir> <build-dir>}"

source "$(dirname "$0")/window_lib.bash" demo_window_stop
[[ -x "$game" ]] || { echo "demo_window_stop: FAIL: no game at '$game'" >&2; exit 1; }
window_need xvfb-run xauth xdotool python3
window_under_xvfb 300 1280x1024 "$@"
window_env
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-demo-stop-XXXXXX")"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill -s KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "demo_window_stop: FAIL: $*" >&2
    failures=$((failures + 1))
}
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/player"

# A stored demo with another frame cost (microseconds), sealed again with
# its checksum: the field follows the version string, the seed and --mem.
with_frame_cost() {
    python3 - "$source_dir/tests/expected/demos/circle.zdm" "$1" "$2" <<'END'
import struct, sys, zlib
data = bytearray(open(sys.argv[1], "rb").read())
at = 16 + 1 + data[16] + 8
data[at:at + 4] = struct.pack("<I", int(sys.argv[2]))
body = data[:-4]
open(sys.argv[3], "wb").write(body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF))
END
}
with_frame_cost 4294967295 "$work/endless.zdm"
with_frame_cost 10000000 "$work/slow.zdm"

# --- Beyond the option: refused in one line, before anything starts.
for where in headless window; do
    args=(--playdemo "$work/endless.zdm" --dir "$work/player")
    [[ $where == headless ]] && args+=(--headless)
    timeout 20 "$game" "${args[@]}" >"$work/out" 2>"$work/err"
    rc=$?
    [[ $rc == 65 ]] || fail "$where: a frame cost of 4294967295 us gave exit code $rc, not 65"
    [[ "$(wc -l <"$work/err")" == 1 ]] && grep -q 'frame cost' "$work/err" ||
        fail "$where: not one line about the frame cost: $(cat "$work/err")"
done

# Starts a replay of the slow demo; sets $pid.
start() {
    "$game" --playdemo "$work/slow.zdm" --dir "$work/player" "$@" >"$work/out" 2>"$work/err" &
    pid=$!
}

# Waits up to $2 seconds for the replay to end; checks it left through its
# farewell with exit code 0.
expect_farewell() {
    local what="$1" rc
    if window_ended "$pid" "$2"; then
        rc=$code
    else
        fail "$what: still replaying $2 s later"
        kill -s KILL "$pid"
        wait "$pid"
        rc=$?
    fi
    pid=""
    [[ $rc == 0 ]] || fail "$what: exit code $rc, not 0 ($(tr '\n' ' ' <"$work/err"))"
    local banners
    banners=$(grep -c "■ Zelkaroo v.1.30" "$work/out")
    [[ $banners == 2 ]] || fail "$what: $banners banners on standard output, not 2 (no farewell)"
}

# --- In the window: SIGTERM, then Alt+X, each while a frame of 10 s is paid.
start
window="$(window_wait "$pid")" || fail "window, SIGTERM: no window appeared"
sleep 3
kill -s TERM "$pid"
expect_farewell "window, SIGTERM" 4

start
window="$(window_wait "$pid")" || fail "window, Alt+X: no window appeared"
sleep 3
window_press "$window" alt+x
expect_farewell "window, Alt+X" 4

if ((failures > 0)); then
    echo "demo_window_stop: $failures check(s) failed" >&2
    exit 1
fi
echo "demo_window_stop: ok"
