#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The CRT look in a real window, on a virtual X server: --scaler crt at
# 1280x960 shows the start prompt with scanlines (the target rows where two
# picture rows meet darker than those in a row's middle, the brightness
# kept) and the mask (every third column stronger in red, green and blue in
# turn), against the headless game's sharp capture of the same prompt; F12
# then saves the plain picture, the same pixel for pixel as a headless
# capture at 1600x1200; the pacing report finds the window drawn in as many
# pixels as it is large (no desktop scaling here). Once with our own scaler
# into the window's surface, once with SDL's software renderer (the look
# drawn whole at each present, as on a renderer without blends).
#
#   bash window_crt.sh <path-to-zelkaroo> <source-dir> <build-dir>
#
# Needs xvfb-run, xauth, xdotool, ImageMagick and python3
# (scripts/install-deps.sh --test). Screenshots are left in
# <build-dir>/e2e-window-crt/.
set -euo pipefail

game="${1:?usage: window_crt.sh <zelkaroo> <source-dir> <build-dir>}"
source_dir="${2:-.}"
build="${3:-.}"

fail() {
    echo "window_crt: FAIL: $*" >&2
    exit 1
}

if [[ -z "${ZELKAROO_XVFB_INNER:-}" ]]; then
    [[ -x "$game" ]] || fail "no game at '$game' (build the target zelkaroo first)"
    for tool in xvfb-run xauth xdotool import convert python3; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test installs it)"
    done
    # A display number of its own to start from: checks started at once
    # would all take the first free one (see window_lib.bash).
    ZELKAROO_XVFB_INNER=1 exec timeout 240 xvfb-run -a -n $((100 + ($$ * 7 + RANDOM) % 3900)) \
        -s "-screen 0 1600x1200x24 -nolisten tcp" \
        bash "$0" "$@"
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source_dir/tests/lsan.supp"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/zelkaroo-no-bus"

shots="$build/e2e-window-crt"
mkdir -p "$shots"
data="$(mktemp -d)"
export XDG_CONFIG_HOME="$data/config"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$data"
}
trap cleanup EXIT

# The start prompt, headless, at 8 s of machine time (the title and the
# fade-in long over), at the window's size and at the screenshot's.
seed=20
printf 'wait 8000\npress Alt X\n' >"$data/script"
for size in 1280x960 1600x1200; do
    mkdir -p "$data/headless-$size" "$data/capture-$size"
    cp "$source_dir/data/zelkaroo.002" "$source_dir/data/zelkaroo.003" "$data/headless-$size/"
    "$game" --headless --no-config --seed "$seed" --dir "$data/headless-$size" \
        --script "$data/script" --capture "$data/capture-$size" --capture-size "$size" \
        --capture-rate 1 >/dev/null 2>"$data/headless.err" ||
        fail "the headless game failed: $(head -c 300 "$data/headless.err")"
    [[ -s "$data/capture-$size/frame-000008.png" ]] || fail "no headless capture at 8 s ($size)"
done
sharp="$data/capture-1280x960/frame-000008.png"
cp "$sharp" "$shots/sharp_start_prompt.png"

# check_look <window-shot> <sharp-capture>: the scanlines and the mask.
check_look() {
    convert "$1" -depth 8 "rgb:$data/crt.rgb"
    convert "$2" -depth 8 "rgb:$data/sharp.rgb"
    python3 - "$data/crt.rgb" "$data/sharp.rgb" <<'EOF'
import sys
w, h, rows = 1280, 960, 200
crt, sharp = (open(p, "rb").read() for p in sys.argv[1:3])
assert len(crt) == len(sharp) == w * h * 3, (len(crt), len(sharp))
def row_light(img, y):
    return sum(img[y * w * 3:(y + 1) * w * 3])
# Each picture row is 4.8 target rows: the one holding its top edge against
# the one holding its middle, as the window's light over the sharp one's.
edge = middle = 0.0
for j in range(1, rows - 1):
    e, m = int(j * h / rows), int((j + 0.5) * h / rows)
    if row_light(sharp, e) and row_light(sharp, m):
        edge += row_light(crt, e) / row_light(sharp, e)
        middle += row_light(crt, m) / row_light(sharp, m)
total = sum(crt) / max(1, sum(sharp))
# The mask: red over the sharp red in the columns x % 3 == 0 against the rest.
def red(img, third):
    return sum(img[(y * w + x) * 3] for y in range(0, h, 7) for x in range(third, w, 3))
red_stripe = red(crt, 0) / max(1, red(sharp, 0))
red_other = red(crt, 1) / max(1, red(sharp, 1))
print(f"edge/middle {edge / middle:.3f}, brightness {total:.3f}, "
      f"red stripe/other {red_stripe / red_other:.3f}")
ok = edge / middle < 0.8 and 0.85 < total < 1.15 and red_stripe / red_other > 1.1
sys.exit(0 if ok else 1)
EOF
}

# run_crt <label> [env...]: the window with the CRT look; its start prompt
# checked, F12's plain screenshot, the pacing report's pixels.
run_crt() {
    local label="$1"
    shift
    rm -rf "$data/window" "$data/shots"
    mkdir -p "$data/window"
    cp "$source_dir/data/zelkaroo.002" "$source_dir/data/zelkaroo.003" "$data/window/"
    env "$@" "$game" --no-config --seed "$seed" --dir "$data/window" --scaler crt \
        --window-size 1280x960 --screenshots "$data/shots" --pace-report "$data/pace.txt" \
        >/dev/null 2>"$data/stderr" &
    pid=$!
    local window
    window="$(timeout 60 xdotool search --sync --onlyvisible --name '^Zelkaroo$' | head -n 1)" || true
    [[ -n "$window" ]] || fail "$label: no window: $(head -c 300 "$data/stderr")"
    # The prompt waits with nothing moving: taken once the window's picture
    # holds still after the fade-in.
    local shot="$shots/crt_start_prompt_$label.png" before="" now="" limit=$((SECONDS + 60))
    sleep 6
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "$label: the game ended before its start prompt"
        import -window "$window" "$shot" 2>/dev/null || true
        now="$(convert "$shot" -format '%#' info: 2>/dev/null || true)"
        level="$(convert "$shot" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null || echo 0)"
        if [[ -n "$now" && "$now" == "$before" ]] && awk -v a="$level" 'BEGIN { exit !(a > 0.08) }'; then
            break
        fi
        before="$now"
        ((SECONDS < limit)) || fail "$label: no settled start prompt after 60 s"
        sleep 0.5
    done
    check_look "$shot" "$sharp" || fail "$label: the window shows no CRT look (see $shot)"
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool keydown F12
    sleep 0.2
    xdotool keyup F12
    local saved="$data/shots/zelkaroo-0001-1600x1200.png" wait_until=$((SECONDS + 10))
    until [[ -s "$saved" ]]; do
        ((SECONDS < wait_until)) || fail "$label: F12 saved no screenshot: $(cat "$data/stderr")"
        sleep 0.2
    done
    sleep 0.5
    differ="$(compare -metric AE "$saved" "$data/capture-1600x1200/frame-000008.png" null: 2>&1 || true)"
    [[ "$differ" == 0 ]] || fail "$label: F12's screenshot is not the plain picture ($differ pixels differ)"
    xdotool keydown alt+x
    sleep 0.3
    xdotool keyup alt+x
    limit=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < limit)) || fail "$label: still running 30 s after Alt+X"
        sleep 0.1
    done
    local code=0
    wait "$pid" || code=$?
    pid=""
    [[ $code -eq 0 ]] || fail "$label: exit code $code after Alt+X: $(cat "$data/stderr")"
    grep -q "^host window size=1280x960 pixels=1280x960 presenter=$label" "$data/pace.txt" ||
        fail "$label: the pacing report's window: $(head -n 1 "$data/pace.txt")"
    echo "window_crt: $label OK"
}

run_crt surface SDL_FRAMEBUFFER_ACCELERATION=0
run_crt software SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
