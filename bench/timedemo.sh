#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The timedemo figure: --timedemo on the longest demo in tests/demos (the one
# whose recording lasted longest), then the benchmark that replays it beside a
# memcpy of 64000 bytes per frame in the same iterations (x_memcpy: the share
# of that memory-copy bound; the goal is at least 0.30).
#
#   bash bench/timedemo.sh [build-dir]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
game="$build/zelkaroo"
bench="$build/bench/zelkaroo_bench"
for f in "$game" "$bench"; do
    [[ -x "$f" ]] || { echo "timedemo.sh: no $f (build the targets zelkaroo and zelkaroo_bench)" >&2; exit 1; }
done

# The longest recording: the largest final machine time, as the benchmark
# chooses it; the benchmark's label names the demo it used.
out="$("$bench" --benchmark_filter='BM_TimeDemo' --benchmark_format=console 2>/dev/null |
    grep -E '^BM_TimeDemo')"
demo="$(awk '{print $NF}' <<<"$out")"
echo "demo: tests/demos/$demo"
"$game" --timedemo "$root/tests/demos/$demo"
fps="$(grep -oE 'frames_per_s=[0-9.]+k?' <<<"$out" | head -1 | cut -d= -f2)"
bound="$(grep -oE 'memcpy_frames_per_s=[0-9.]+[kM]?' <<<"$out" | cut -d= -f2)"
ratio="$(grep -oE 'x_memcpy=[0-9.]+' <<<"$out" | cut -d= -f2)"
echo "benchmark: $fps frames of play per second; memcpy of 64000 bytes per frame: $bound per second; ratio $ratio (goal >= 0.30)"
