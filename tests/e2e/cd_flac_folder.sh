#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CD music from a folder of FLAC files, headless: the right tone at start-up
# and after P, two stops before P's track, silence after the farewell.
#
#   bash cd_flac_folder.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/cd_lib.bash" "$0" "$@"

make_disc folder
for seed in 1 2 5; do
    new_run "folder-$seed"
    play_cd "$seed"
    check_run 2
done
finish
