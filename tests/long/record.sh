#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the results of the long runs (long-N.hash) from their key scripts:
# the final state (display memory, text screen, DAC, high-score file, exit
# code), the number of frames of play and the hash of the play record.
# These are the x86 results every other machine must reproduce
# (tests/e2e/long_runs.sh); make them only on x86-64, and only on purpose
# when the game's course has changed on purpose.
#
#   bash tests/long/record.sh <path-to-zelkaroo>
set -euo pipefail
game="${1:?usage: record.sh <zelkaroo>}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/long_lib.bash"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-long-XXXXXX")"
trap 'rm -rf "$work"' EXIT
for keys in "$here"/long-*.keys; do
    long_run "$game" "$keys" "$work" >"$here/$(basename "$keys" .keys).hash"
    echo "record.sh: $(basename "$keys" .keys): $(grep -E '^(exit|frames)' "$here/$(basename "$keys" .keys).hash" | tr '\n' ' ')"
done
