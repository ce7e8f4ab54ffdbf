#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A game played in the real window on a virtual X server with remapped keys
# and a remapped pad button (tests/window_play_test.cpp, run here under Xvfb).
#
#   bash window_play.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Needs xvfb-run, xauth and xdotool (scripts/install-deps.sh --test).
set -euo pipefail
build="${3:?usage: window_play.sh <zelkaroo> <source-dir> <build-dir>}"
tests="$build/tests/zelkaroo_tests"

fail() {
    echo "window_play: FAIL: $*" >&2
    exit 1
}

if [[ -z "${ZELKAROO_XVFB_INNER:-}" ]]; then
    [[ -x "$tests" ]] || fail "no test program at '$tests'"
    for tool in xvfb-run xauth xdotool; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test installs it)"
    done
    ZELKAROO_XVFB_INNER=1 exec timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        bash "$0" "$@"
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ZELKAROO_WINDOW_PLAY=1
# The X libraries keep some allocations until the process ends; under the
# sanitizers only the program's own leaks count.
suppressions="$(mktemp)"
trap 'rm -f "$suppressions"' EXIT
printf 'leak:libX11\nleak:libxcb\nleak:libGLX\nleak:libGL\nleak:swrast_dri\nleak:libgallium\nleak:libLLVM\nleak:libdbus\nleak:libSDL2\n' \
    >"$suppressions"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions"

log="$(mktemp)"
trap 'rm -f "$suppressions" "$log"' EXIT
"$tests" --gtest_filter='WindowPlay.*' >"$log" 2>&1 || { cat "$log" >&2; fail "the game was not played as mapped"; }
grep -q '^\[  PASSED  \] 1 test' "$log" || { cat "$log" >&2; fail "the test did not run"; }
echo "window_play: OK"
