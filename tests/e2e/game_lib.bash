# SPDX-License-Identifier: MIT
# Shared by the game_*.sh end-to-end checks (sourced, not run on its own):
# runs the headless game in a fresh data folder with a script of keys and
# keeps what it left behind.
#
#   source game_lib.bash "$0" "$@"     (the script's own name, then its arguments)

game="${2:?usage: $1 <zelkaroo> <source-dir> <build-dir>}"
source_dir="${3:-.}"
name="$(basename "$1" .sh)"

[[ -x "$game" ]] || { echo "$name: FAIL: no game at '$game'" >&2; exit 1; }
[[ "$game" == */* && "$game" != /* ]] && game="$PWD/$game"  # a check may cd

# The expected results the checks compare with. scripts/regenerate-golden.sh
# points ZELKAROO_EXPECTED at a scratch copy and, with
# ZELKAROO_WRITE_EXPECTED=1, has the checks that keep expected files write
# what this run made there instead of comparing.
expected="${ZELKAROO_EXPECTED:-$source_dir/tests/expected}"
writing_expected() {
    [[ "${ZELKAROO_WRITE_EXPECTED:-}" == 1 ]] || return 1
    [[ -n "${ZELKAROO_EXPECTED:-}" ]] || {
        echo "$name: FAIL: ZELKAROO_WRITE_EXPECTED=1 writes only into a folder named by ZELKAROO_EXPECTED" >&2
        exit 1
    }
}

work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-$name-XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "$name: FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if ((failures > 0)); then
        echo "$name: $failures check(s) failed (files in $work kept)" >&2
        trap - EXIT
        exit 1
    fi
    echo "$name: ok"
}

# A fresh data folder for one run: $run/data, with an empty high-score file
# unless told otherwise.
new_run() {
    run="$work/$1"
    rm -rf "$run"
    mkdir -p "$run/data"
    head -c 1500 /dev/zero >"$run/data/zelkaroo.001"
}

# play SEED SCRIPT-TEXT [options...]: runs the game in $run with the keys;
# sets $rc, leaves $run/out (standard output), $run/err and $run/trace.csv.
play() {
    local seed="$1" keys="$2"
    shift 2
    printf '%s\n' "$keys" >"$run/keys.txt"
    play_script "$seed" "$run/keys.txt" "$@"
}

# play_script SEED SCRIPT-FILE [options...]: the same with a script file.
play_script() {
    local seed="$1" script="$2"
    shift 2
    set +e
    "$game" --headless --dir "$run/data" --seed "$seed" --script "$script" \
        --trace "$run/trace.csv" --timeout 120000 "$@" >"$run/out" 2>"$run/err"
    rc=$?
    set -e
}

expect_rc() {
    [[ "$rc" == "$1" ]] || fail "$run: exit code $rc, expected $1 ($(head -c 300 "$run/err"))"
}

# The lines of the trace of game G, frames only (without the header).
trace_lines() {
    [[ -f "$run/trace.csv" ]] || return 0
    grep -E "^$1," "$run/trace.csv" || true
}
trace_count() { trace_lines "$1" | wc -l; }

# The ten parting lines as the terminal shows them (UTF-8).
parting_lines=(
    "Winners don't use drugs. Or even hex-editors."
    "Is there life outside Zelkaroo?"
    "Cool way to get confused. And cheap."
    "Zelkaroo, made in metsä"
    "VAHVASTI SUOMALAINEN! KOSKENKORVA!"
    "Ooopps.. that was a wrong key. Type ZELKAROO and press enter!"
    "Just a bored player?"
    "Where do you want to go today? TO ZELKAROO!"
    "Too hard to get score over 2000? Slam your keyboard, and it's even more harder."
    "Aaahh... Old good Disk Operating System again.. %)"
)
banner_line="  ■ Zelkaroo v.1.30 C++ port, 2026        │   see the README                 ■  "

# The farewell: the banner once more and then one parting line, at the end.
expect_farewell() {
    local banners last
    banners=$(grep -cF -- "$banner_line" "$run/out" || true)
    [[ "$banners" == 2 ]] || fail "$run: the banner shows $banners times, expected 2 (start and farewell)"
    [[ "$(tail -n 2 "$run/out" | head -n 1)" == "$banner_line" ]] ||
        fail "$run: the farewell banner is not the second-last line"
    last="$(tail -n 1 "$run/out")"
    local m
    for m in "${parting_lines[@]}"; do
        [[ "$last" == "$m" ]] && return 0
    done
    fail "$run: last line '$last' is no parting line"
}
