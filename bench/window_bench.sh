#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's costs, measured on the real game under a virtual X server:
#  - CPU used while the game waits at the start prompt (goal: under 5 % of one
#    core), from the process's utime + stime over 5 s;
#  - time from start to the first picture in the window (goal: under 150 ms,
#    not counting the machine's own waits), from the host's ZELKAROO_TIMING=1
#    report, plus the time from launching the process to its static start.
#
#   bench/window_bench.sh <path-to-zelkaroo> [runs]
#
# Needs xvfb-run, xauth, xdotool and ImageMagick (scripts/install-deps.sh --test).
set -euo pipefail

game="${1:?usage: window_bench.sh <path-to-zelkaroo> [runs]}"
runs="${2:-5}"

source "$(dirname "$0")/../tests/e2e/window_lib.bash" window_bench
[[ -x "$game" ]] || { echo "window_bench: no game at '$game'" >&2; exit 1; }
window_need xvfb-run xauth xdotool import convert
window_under_xvfb 0 1280x1024 "$@"
window_env
export ZELKAROO_TIMING=1
data="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$data"' EXIT
ticks_per_second="$(getconf CLK_TCK)"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

wait_for_start_prompt() {
    local window
    window="$(window_wait "$pid")" &&
        window_wait_picture "$window" "$pid" 0.08 "$data/shot.png" 40 && return 0
    echo "window_bench: no start prompt after 40 s" >&2
    exit 1
}

quit_game() {
    window_press "" alt+x
    wait "$pid" || true
    pid=""
}

firsts=()
launches=()
for ((run = 1; run <= runs; ++run)); do
    launched="$(date +%s%N)"
    "$game" --dir "$data" >/dev/null 2>"$data/stderr" &
    pid=$!
    wait_for_start_prompt
    if ((run == 1)); then
        sleep 1  # the prompt has settled
        before="$(cpu_ticks "$pid")"
        sleep 5
        after="$(cpu_ticks "$pid")"
        cpu="$(awk -v t=$((after - before)) -v hz="$ticks_per_second" \
            'BEGIN { printf "%.1f", 100 * t / hz / 5 }')"
    fi
    quit_game
    line="$(grep 'zelkaroo: timing:' "$data/stderr" || true)"
    [[ -n "$line" ]] || { echo "window_bench: no timing line; stderr: $(cat "$data/stderr")" >&2; exit 1; }
    ((run == 1)) && echo "$line"
    first="$(sed -E 's/.*first non-black picture ([0-9.]+) ms.*/\1/' <<<"$line")"
    waits="$(sed -E 's/.*of it ([0-9.]+) ms waits.*/\1/' <<<"$line")"
    start_ns="$(sed -E 's/.*wall clock at start ([0-9]+) ns.*/\1/' <<<"$line")"
    firsts+=("$(awk -v f="$first" -v w="$waits" 'BEGIN { printf "%.1f", f - w }')")
    launches+=("$(awk -v s="$start_ns" -v l="$launched" 'BEGIN { printf "%.1f", (s - l) / 1e6 }')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "runs: $runs"
echo "first picture after the program's start, less the machine's waits (ms): ${firsts[*]}"
echo "  median $(median "${firsts[@]}") ms (goal < 150 ms)"
echo "launch to the program's start (exec, dynamic loading) (ms): ${launches[*]}"
echo "  median $(median "${launches[@]}") ms"
echo "CPU at the start prompt: $cpu % of one core (goal < 5 %)"
