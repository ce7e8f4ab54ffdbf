#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes every expected result in tests/expected anew from one build, checks
# the new results in a scratch folder, and only when every check holds
# writes the files that changed into the tree:
#
#   golden/  the golden game's play record and pictures
#            (tests/e2e/golden_game.sh plays golden_game.keys) and the
#            new-game picture after a high score (tests/e2e/game_highscore.sh)
#   demos/   each stored demo's NAME.hash: the final state and the trace's
#   long/    hash of its replay (the long runs alike)
#
# Run it only after a change meant to alter the game's play, pictures or
# colours; on any other change every file must come out unchanged. The
# stored demos (NAME.zdm) are kept: each carries the version that recorded
# it, so recording one again changes it though the game has not changed.
# --rerecord-demos records them anew from their keys (NAME.keys), after a
# change that alters the game's course, when the stored demos no longer
# replay; the long runs' keys are played anew first (long/make_keys.py),
# since a key script is timed by its waits and would take the game
# elsewhere.
#
# The checks, before anything is written: every run ends as its check
# expects; the golden and high-score games played a second time agree with
# the first; every demo replayed once more ends as its first replay (or its
# recording) did; every NAME.keys has its NAME.zdm and NAME.hash. When one
# fails, the tree is left as it was. Each file is then reported unchanged,
# changed (with what differs) or new.
#
#   scripts/regenerate-golden.sh [--rerecord-demos] [--check] [BUILD]   (BUILD: build)
#
# --check writes nothing and exits 1 when a result differs from the tree's.
# Exit codes: 0 done, 1 a check failed (or --check found a difference), 64
# bad usage.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="usage: regenerate-golden.sh [--rerecord-demos] [--check] [BUILD]"

rerecord=0 check_only=0 build=""
for arg in "$@"; do
    case "$arg" in
        --rerecord-demos) rerecord=1 ;;
        --check) check_only=1 ;;
        -h | --help) sed -n '3,33p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "$usage" >&2; exit 64 ;;
        *) [[ -z "$build" ]] || { echo "$usage" >&2; exit 64; }; build="$arg" ;;
    esac
done
build="${build:-$root/build}"
[[ -d "$build" ]] || { echo "regenerate-golden: no build folder $build" >&2; exit 1; }
build="$(cd "$build" && pwd)"
game="$build/zelkaroo"
maketestdisc="$build/tools/maketestdisc/maketestdisc"
[[ -x "$game" ]] || { echo "regenerate-golden: no game at $game (build the zelkaroo target first)" >&2; exit 1; }
if ((rerecord)) && [[ ! -x "$maketestdisc" ]]; then
    echo "regenerate-golden: no $maketestdisc for the CD demo (build the maketestdisc target)" >&2
    exit 1
fi

tree="$root/tests/expected"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-regenerate-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
new="$scratch/expected"
cp -a "$tree" "$new"
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"  # what the checks keep of a failed run stays here too

failures=0
declare -A broken=()  # the demos whose first run failed: not checked again
fail() {
    echo "regenerate-golden: FAIL: $*" >&2
    failures=$((failures + 1))
}

# The end-to-end checks that keep expected files: run in writing mode, they
# write what they made into $new.
writers=()
for script in "$root"/tests/e2e/*.sh; do
    grep -q '^if writing_expected' "$script" && writers+=("$script")
done
((${#writers[@]} > 0)) || fail "no check in tests/e2e keeps expected files"

# run_check SCRIPT write|compare: runs an end-to-end check on $new.
run_check() {
    local script="$1" mode="$2" log
    log="$scratch/$(basename "$script" .sh).$mode.log"
    local -a env=(ZELKAROO_EXPECTED="$new")
    [[ "$mode" == write ]] && env+=(ZELKAROO_WRITE_EXPECTED=1)
    if ! env "${env[@]}" bash "$script" "$game" "$root" "$build" >"$log" 2>&1; then
        fail "$(basename "$script") ($mode): $(grep -m 3 FAIL "$log" || tail -n 3 "$log")"
    fi
}

# The lines of NAME.hash for a run's final state and trace.
hash_lines() {
    cat "$1/state"
    echo "trace $(sha256sum <"$1/trace.csv" | cut -d' ' -f1)"
}

# replay_hash DEMO HASH-FILE: replays DEMO headless in an empty folder and
# writes what NAME.hash holds.
replay_hash() {
    local demo="$1" out="$2" run
    run="$(mktemp -d "$scratch/replay-XXXXXX")"
    mkdir "$run/player"
    if ! "$game" --headless --playdemo "$demo" --dir "$run/player" --trace "$run/trace.csv" \
        --final-state "$run/state" >"$run/out" 2>"$run/err"; then
        fail "$(basename "$demo"): the replay failed: $(head -c 300 "$run/err")"
        broken["$demo"]=1
        return 1
    fi
    hash_lines "$run" >"$out"
}

# record KEYS: records NAME.zdm and NAME.hash beside NAME.keys. The keys'
# first line gives the recording's options: --seed N, --mem KIB, the game's
# words, "--cd DISC" for the test disc of maketestdisc, "--no-table" to start
# without a high-score file, "--no-title" and "--no-font" without the
# shipped title picture or font.
record() {
    local keys="$1" name run word file
    name="$(basename "$keys" .keys)"
    run="$scratch/record-$name"
    mkdir -p "$run/data"
    local -a words options=() files=(zelkaroo.001 zelkaroo.002 zelkaroo.003)
    read -r -a words <<<"$(head -n 1 "$keys" | sed -n 's/^# options: //p')"
    for word in "${words[@]}"; do
        case "$word" in
            DISC) options+=("$scratch/disc/disc.cue") ;;
            --no-table) files=("${files[@]/zelkaroo.001/}") ;;
            --no-title) files=("${files[@]/zelkaroo.002/}") ;;
            --no-font) files=("${files[@]/zelkaroo.003/}") ;;
            *) options+=("$word") ;;
        esac
    done
    for file in "${files[@]}"; do
        case "$file" in
            zelkaroo.001) head -c 1500 /dev/zero >"$run/data/zelkaroo.001" ;;
            ?*) cp "$root/data/$file" "$run/data/" ;;
        esac
    done
    if ! "$game" --headless --dir "$run/data" --script "$keys" --record "$run/$name.zdm" \
        --trace "$run/trace.csv" --final-state "$run/state" "${options[@]}" >"$run/out" 2>"$run/err"; then
        fail "$name: the recording failed: $(head -c 300 "$run/err")"
        broken["${keys%.keys}.zdm"]=1
        return 1
    fi
    cp "$run/$name.zdm" "${keys%.keys}.zdm"
    hash_lines "$run" >"${keys%.keys}.hash"
    echo "  $name: $(($(wc -l <"$run/trace.csv") - 1)) frames of play, $(stat -c %s "$run/$name.zdm") bytes"
}

echo "regenerate-golden: making the expected results anew from $game"
for script in "${writers[@]}"; do
    echo "  $(basename "$script")"
    run_check "$script" write
done
if ((rerecord)); then
    echo "regenerate-golden: recording the demos anew (the long runs' keys are played anew first: some minutes)"
    mkdir -p "$scratch/disc"
    "$maketestdisc" cue "$scratch/disc" >/dev/null
    python3 "$tree/long/make_keys.py" "$game" "$new/long" >"$scratch/make_keys.log" 2>&1 ||
        fail "long/make_keys.py: $(tail -n 3 "$scratch/make_keys.log")"
    for keys in "$new"/demos/*.keys "$new"/long/*.keys; do
        record "$keys" || true
    done
else
    for demo in "$new"/demos/*.zdm "$new"/long/*.zdm; do
        replay_hash "$demo" "${demo%.zdm}.hash" || true
    done
fi

echo "regenerate-golden: checking the new results"
for script in "${writers[@]}"; do
    run_check "$script" compare
done
count=0
for demo in "$new"/demos/*.zdm "$new"/long/*.zdm; do
    count=$((count + 1))
    [[ -z "${broken["$demo"]:-}" ]] || continue
    [[ -s "${demo%.zdm}.hash" ]] || { fail "$(basename "$demo"): no hash"; continue; }
    replay_hash "$demo" "$scratch/again.hash" || continue
    cmp -s "${demo%.zdm}.hash" "$scratch/again.hash" ||
        fail "$(basename "$demo"): replayed once more it ends otherwise: $(diff "${demo%.zdm}.hash" "$scratch/again.hash" | grep '^>' | head -n 3 | tr '\n' ' ')"
done
((count >= 6)) || fail "only $count stored demos and long runs"
for keys in "$new"/demos/*.keys "$new"/long/*.keys; do
    [[ -f "${keys%.keys}.zdm" ]] || fail "$(basename "$keys"): no demo recorded from it (--rerecord-demos records it)"
done

if ((failures > 0)); then
    ((rerecord || ${#broken[@]} == 0)) ||
        echo "regenerate-golden: a stored demo that no longer replays after a change meant to alter the game's course is recorded anew with --rerecord-demos" >&2
    echo "regenerate-golden: $failures check(s) failed; nothing written (the runs and their logs kept in $scratch)" >&2
    trap - EXIT
    exit 1
fi

# What differs in a changed file: for NAME.hash and *.sha256 the names of
# the lines that differ, for other text the lines, for the rest the sizes.
summary() {
    local old="$1" now="$2"
    case "$old" in
        *.hash | *.sha256)
            # NAME.hash: "what value"; *.sha256: "hash  what", or the hash alone.
            diff <(sort "$old") <(sort "$now") | sed -n 's/^> //p' |
                awk -v sums="$([[ "$old" == *.sha256 ]] && echo 1)" '{
                    what = sums ? (NF > 1 ? $2 : "the hash") : $1
                    printf "%s%s", (NR > 1 ? ", " : ""), what
                } END { print "" }'
            ;;
        *)
            if grep -Iq . "$old" && grep -Iq . "$now"; then
                local lines first
                lines="$(diff "$old" "$now" | grep -c '^[<>]' || true)"
                first="$(cmp "$old" "$now" 2>/dev/null | sed -n 's/.*line \([0-9]*\).*/\1/p')"
                echo "$lines line(s) differ, the first at line ${first:-$(($(wc -l <"$old") + 1))}"
            else
                echo "$(stat -c %s "$old") -> $(stat -c %s "$now") bytes"
            fi
            ;;
    esac
}

changed=()
while IFS= read -r -d '' file; do
    rel="${file#"$new"/}"
    if [[ ! -e "$tree/$rel" ]]; then
        echo "  new        $rel"
        changed+=("$rel")
    elif cmp -s "$tree/$rel" "$file"; then
        echo "  unchanged  $rel"
    else
        echo "  changed    $rel: $(summary "$tree/$rel" "$file")"
        changed+=("$rel")
    fi
done < <(find "$new" -type f -print0 | sort -z)

if ((${#changed[@]} == 0)); then
    echo "regenerate-golden: every expected result is unchanged; nothing written"
    exit 0
fi
if ((check_only)); then
    echo "regenerate-golden: ${#changed[@]} file(s) would change; nothing written (--check)" >&2
    exit 1
fi
for rel in "${changed[@]}"; do
    mkdir -p "$(dirname "$tree/$rel")"
    cp "$new/$rel" "$tree/$rel.regenerate-part"
    mv -f "$tree/$rel.regenerate-part" "$tree/$rel"
done
echo "regenerate-golden: wrote ${#changed[@]} file(s) into tests/expected; read 'git diff tests/expected' before committing"
