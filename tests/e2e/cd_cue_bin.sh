#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CD music from a CUE sheet with a BIN, headless: the start-up track and the
# track chosen on P are heard in --audio-out from the moment they are asked
# for; the two stops before P's track come only from a drive that reports
# Red Book addressing; the farewell's two stops end the sound.
#
#   bash cd_cue_bin.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/cd_lib.bash" "$0" "$@"

make_disc cue
for seed in 2 3; do
    new_run "both-$seed"
    play_cd "$seed"
    check_run 2
    new_run "hsg-$seed"
    play_cd "$seed" --cd-addressing hsg
    check_run 0
done
finish
