#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the long runs of tests/long anew: make_keys.py plays each one
# (long-N.keys), then tests/demos/record.sh records them as demos (long-N.zdm)
# with their hashes (long-N.hash), the results every machine must reproduce
# (tests/e2e/long_runs.sh).
#
# Run this only on purpose, when the game's course has changed on purpose
# and the stored long runs no longer replay: it replaces them. The keys
# are played again rather than reused, since a key script is timed by its
# waits and a change to the game's timing would take it elsewhere.
#
#   bash tests/long/record.sh <path-to-zelkaroo> <path-to-maketestdisc>
set -euo pipefail
game="${1:?usage: record.sh <zelkaroo> <maketestdisc>}"
maketestdisc="${2:?usage: record.sh <zelkaroo> <maketestdisc>}"
here="$(cd "$(dirname "$0")" && pwd)"
echo "record.sh: playing the long runs anew (a few minutes)"
python3 "$here/make_keys.py" "$game" "$here"
bash "$here/../demos/record.sh" "$game" "$maketestdisc" "$here"
