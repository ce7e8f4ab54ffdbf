#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Re-records the demos of a folder (tests/demos unless another is given)
# from their key scripts (NAME.keys) and writes their hashes (NAME.hash): the
# final state of the recorded run (the display memory, the text screen, the
# DAC and the high-score file) and the hash of its --trace.
# tests/e2e/demos.sh and tests/e2e/long_runs.sh replay every demo and compare.
#
# Run this only on purpose, when the game's course has changed on purpose
# and the stored demos no longer replay: it replaces the stored demos.
#
#   bash tests/demos/record.sh <path-to-zelkaroo> <path-to-maketestdisc> [FOLDER]
#
# The first line of a .keys file gives the recording's options: --seed N,
# --mem KIB, the game's words, "--cd DISC" for a test disc made by
# maketestdisc, "--no-table" to start without a high-score file, "--no-title"
# and "--no-font" without the shipped title picture or font.
set -euo pipefail

game="${1:?usage: record.sh <zelkaroo> <maketestdisc> [FOLDER]}"
maketestdisc="${2:?usage: record.sh <zelkaroo> <maketestdisc> [FOLDER]}"
here="$(cd "${3:-$(dirname "$0")}" && pwd)"
data="$(cd "$(dirname "$0")/../../data" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-record-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "record.sh: re-recording the demos in $here; the stored demos and hashes are replaced"
mkdir -p "$work/disc"
"$maketestdisc" cue "$work/disc" >/dev/null

for keys in "$here"/*.keys; do
    name="$(basename "$keys" .keys)"
    run="$work/$name"
    mkdir -p "$run/data"
    read -r -a words <<<"$(head -n 1 "$keys" | sed -n 's/^# options: //p')"
    options=()
    files=(zelkaroo.001 zelkaroo.002 zelkaroo.003)
    for word in "${words[@]}"; do
        case "$word" in
            DISC) options+=("$work/disc/disc.cue") ;;
            --no-table) files=("${files[@]/zelkaroo.001/}") ;;
            --no-title) files=("${files[@]/zelkaroo.002/}") ;;
            --no-font) files=("${files[@]/zelkaroo.003/}") ;;
            *) options+=("$word") ;;
        esac
    done
    for file in "${files[@]}"; do
        case "$file" in
            zelkaroo.001) head -c 1500 /dev/zero >"$run/data/zelkaroo.001" ;;
            ?*) cp "$data/$file" "$run/data/" ;;
        esac
    done
    set +e
    "$game" --headless --dir "$run/data" --script "$keys" --record "$run/$name.zdm" \
        --trace "$run/trace.csv" --final-state "$run/state" "${options[@]}" >"$run/out" 2>"$run/err"
    rc=$?
    set -e
    if [[ $rc -ne 0 ]]; then
        echo "record.sh: $name: exit code $rc: $(head -c 300 "$run/err")" >&2
        exit 1
    fi
    cp "$run/$name.zdm" "$here/$name.zdm"
    {
        cat "$run/state"
        echo "trace $(sha256sum <"$run/trace.csv" | cut -d' ' -f1)"
    } >"$here/$name.hash"
    echo "record.sh: $name: $(($(wc -l <"$run/trace.csv") - 1)) frames of play, $(stat -c %s "$here/$name.zdm") bytes"
done
