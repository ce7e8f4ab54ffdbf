#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The timedemo figures: --timedemo on the longest stored demo, then the
# benchmark that replays every stored demo and long run in-process, each
# beside a memcpy of 64000 bytes per frame of play in the same iterations:
#   x_memcpy            frames of play against that copy bound (goal >= 0.6,
#                       >= 0.4 in wave mode)
#   whole per frame     the whole replay, prompts and all, in copies per
#                       frame of play (goal <= 30 for the long runs)
#
#   bash bench/timedemo.sh [build-dir]      (default: build)
# Pin it to one core on a busy machine: taskset -c 3 bash bench/timedemo.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
game="$build/zelkaroo"
bench="$build/bench/zelkaroo_bench"
for f in "$game" "$bench"; do
    [[ -x "$f" ]] || { echo "timedemo.sh: no $f (build the targets zelkaroo and zelkaroo_bench)" >&2; exit 1; }
done

"$game" --timedemo "$root/tests/expected/long/long-1.zdm"
out="$("$bench" --benchmark_filter='BM_TimeDemo/' --benchmark_format=console 2>/dev/null |
    grep -E '^BM_TimeDemo/')"
printf '%-8s %16s %16s %9s %16s\n' demo "frames/s" "memcpy frames/s" x_memcpy "whole per frame"
while read -r line; do
    name="$(sed -E 's|^BM_TimeDemo/([^/ ]+).*|\1|' <<<"$line")"
    value() { grep -oE "(^| )$1=[0-9.]+[kM]?" <<<"$line" | head -1 | cut -d= -f2; }
    printf '%-8s %16s %16s %9s %16s\n' "$name" "$(value frames_per_s)" \
        "$(value memcpy_frames_per_s)" "$(value x_memcpy)" "$(value whole_memcpys_per_frame)"
done <<<"$out"
