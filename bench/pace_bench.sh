#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's pace, measured on the real game under a virtual X server, from
# the game's own --pace-report: at 1280x960 and at 320x240, at speed 3 (the
# level the game starts at) and at speed 1 (the 0 key at the start prompt).
# Each run lets the title picture run its three seconds, starts a game with
# Up, circles on Left for PLAY seconds while tapping A (a key that reaches the
# game and changes nothing, for the key-to-picture latency), and leaves with
# Alt+X.
#
#   bench/pace_bench.sh <path-to-zelkaroo> [play-seconds]     (default 12)
#
# ZELKAROO_PACE_OPTIONS adds options to the game's command line (for
# example "--scaler crt"); ZELKAROO_PACE_SCREENS names the virtual screens
# (default "1920x1080 400x320").
#
# Goals: frames of play within 1 % of 14 ms (speed 3) and 10 ms (speed 1),
# p99 within 1 ms of the median, the title within 1 % of 3.0 s, presents
# within 1 % of the refresh period, CPU in play under 5 % of a core at
# 1280x960. Needs xvfb-run, xauth and xdotool (scripts/install-deps.sh --test).
set -euo pipefail

game="${1:?usage: pace_bench.sh <path-to-zelkaroo> [play-seconds]}"
play="${2:-12}"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tests/e2e/window_lib.bash" pace_bench

# One run on its own X server: <game> <speed> <report-file>, the seconds of
# play in ZELKAROO_PACE_RUN.
if [[ -n "${ZELKAROO_PACE_RUN:-}" ]]; then
    play="$ZELKAROO_PACE_RUN"
    speed="$2"
    report="$3"
    window_env
    data="$(mktemp -d)"
    cp "$root/data/zelkaroo.002" "$root/data/zelkaroo.003" "$data/"
    # A config file of the run's own, empty: the window opens at its default
    # size for the screen, and writes its place back there, never into the
    # player's zelkaroo.conf.
    export XDG_CONFIG_HOME="$data/config"
    : >"$data/zelkaroo.conf"
    read -r -a extra <<<"${ZELKAROO_PACE_OPTIONS:-}"
    "$game" --dir "$data" --config "$data/zelkaroo.conf" --seed 11 --pace-report "$report" \
        "${extra[@]}" >/dev/null 2>"$data/stderr" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
    window="$(window_wait "$pid")" || { echo "pace_bench: no window: $(cat "$data/stderr")" >&2; exit 1; }
    xdotool windowfocus "$window" 2>/dev/null || true
    # The console's lines, the fade-in, three seconds of the title, the
    # fade-out, the playfield's fade-in: the start prompt.
    sleep 6
    key() { window_press "" "$1" 0.15; }
    [[ "$speed" == 1 ]] && key 0
    # Left held from the game's first frame on: the worm circles from the
    # start, the same game every time (seed 11 lives longer than a minute).
    xdotool keydown Left
    sleep 0.2
    key Up
    end=$((SECONDS + play))
    while ((SECONDS < end)); do
        sleep 0.35
        key a
    done
    xdotool keyup Left
    window_press "" alt+x 0.3
    wait "$pid" || true
    exit 0
fi

[[ -x "$game" ]] || { echo "pace_bench: no game at '$game'" >&2; exit 1; }
window_need xvfb-run xauth xdotool
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# A value of a stage's line of the report: <file> <stage> <name>.
field() {
    awk -v stage="stage=$2" -v name="$3" '$1 == stage {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == name) print kv[2] } }' "$1"
}
# Within <percent> % of <goal>: "ok" or "MISSED".
within() {
    awk -v v="$1" -v g="$2" -v p="$3" 'BEGIN {
        d = v - g; if (d < 0) d = -d; print (v != "" && d <= g * p / 100) ? "ok" : "MISSED" }'
}

echo "load: $(uptime | sed 's/.*load average/load average/')"
# Xvfb screens whose default window is 1280x960 and 320x240 (the largest
# multiple of 320x240 that leaves room for a window's frame).
echo "options: ${ZELKAROO_PACE_OPTIONS:-(none)}"
for screen in ${ZELKAROO_PACE_SCREENS:-1920x1080 400x320}; do
    for speed in 3 1; do
        report="$out/report-$screen-$speed.txt"
        ZELKAROO_PACE_RUN="$play" window_xvfb_run $((play + 60)) "$screen" \
            bash "$0" "$game" "$speed" "$report" || true
        [[ -s "$report" ]] || { echo "pace_bench: no report for $screen at speed $speed" >&2; exit 1; }
        goal=$([[ "$speed" == 3 ]] && echo 14 || echo 10)
        host="$(sed -n 's/^host //p' "$report")"
        median="$(field "$report" play wall_median_ms)"
        p99="$(field "$report" play wall_p99_ms)"
        title="$(field "$report" title time_wall_ms)"
        present="$(field "$report" play present_median_ms)"
        refresh="$(sed -E 's/.*refresh_hz=([0-9]+).*/\1/' <<<"$host")"
        period="$(awk -v r="$refresh" 'BEGIN { printf "%.3f", 1000 / r }')"
        spread="$(awk -v a="$p99" -v m="$median" 'BEGIN { printf "%.3f", a - m }')"
        echo "== $host, speed $speed"
        echo "  play: $(field "$report" play frames) frames, median $median ms ($(within "$median" "$goal" 1) for $goal ms)," \
            "p1 $(field "$report" play wall_p1_ms), p99 $p99 (p99 - median $spread ms:" \
            "$(awk -v s="$spread" 'BEGIN { print (s <= 1) ? "ok" : "MISSED" }')), max $(field "$report" play wall_max_ms) ms"
        echo "  machine time a frame: median $(field "$report" play machine_median_ms) ms"
        echo "  title: $title ms ($(within "$title" 3000 1) for 3000 ms)"
        echo "  presents in play: $(field "$report" play presents), every $present ms" \
            "(p1 $(field "$report" play present_p1_ms), p99 $(field "$report" play present_p99_ms));" \
            "refresh period $period ms: $(within "$present" "$period" 1)"
        echo "  a frame's finish to its present: median $(field "$report" play frame_to_present_median_ms) ms," \
            "p99 $(field "$report" play frame_to_present_p99_ms), max $(field "$report" play frame_to_present_max_ms) ms" \
            "($(awk -v m="$(field "$report" play frame_to_present_max_ms)" -v p="$period" \
                'BEGIN { print (m != "" && m <= p) ? "within a refresh" : "MISSED: over a refresh" }'))"
        echo "  frames never shown in play: $(field "$report" play never_shown); re-anchors: $(field "$report" all reanchors)"
        echo "  CPU in play: $(field "$report" play cpu_percent) % of a core"
        echo "  key to picture: $(field "$report" play keys) keys, median $(field "$report" play key_median_ms) ms," \
            "p99 $(field "$report" play key_p99_ms), max $(field "$report" play key_max_ms) ms"
    done
done
