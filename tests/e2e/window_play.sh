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

source "$(dirname "$0")/window_lib.bash" window_play
[[ -x "$tests" ]] || fail "no test program at '$tests'"
window_need xvfb-run xauth xdotool
window_under_xvfb 180 1280x1024 "$@"
window_env
export ZELKAROO_WINDOW_PLAY=1

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$tests" --gtest_filter='WindowPlay.*' >"$log" 2>&1 || { cat "$log" >&2; fail "the game was not played as mapped"; }
grep -q '^\[  PASSED  \] 1 test' "$log" || { cat "$log" >&2; fail "the test did not run"; }
echo "window_play: OK"
