#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long runs of tests/long (thousands of frames of random steering over
# several games each, wave mode in one) end exactly as they did on x86-64
# when they were recorded: the same final state and the same play record,
# byte for byte. Run on every machine the game is built for.
#
#   bash long_runs.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
game="${1:?usage: long_runs.sh <zelkaroo> <source-dir> <build-dir>}"
source_dir="${2:?usage: long_runs.sh <zelkaroo> <source-dir> <build-dir>}"
source "$source_dir/tests/long/long_lib.bash"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-long-runs-XXXXXX")"
trap 'rm -rf "$work"' EXIT

failures=0
count=0
for keys in "$source_dir"/tests/long/long-*.keys; do
    name="$(basename "$keys" .keys)"
    count=$((count + 1))
    if ! long_run "$game" "$keys" "$work" >"$work/$name.hash"; then
        failures=$((failures + 1))
        continue
    fi
    if ! diff -u "$source_dir/tests/long/$name.hash" "$work/$name.hash" >&2; then
        echo "long_runs: FAIL: $name did not end as on x86-64" >&2
        failures=$((failures + 1))
    fi
done
((count >= 3)) || { echo "long_runs: FAIL: only $count runs" >&2; exit 1; }
((failures == 0)) || exit 1
echo "long_runs: ok"
