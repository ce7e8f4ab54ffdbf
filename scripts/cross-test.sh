#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the game for each target given (default: aarch64) and
# runs its tests under the target's emulator: every unit test, then the
# stored demos and the golden game, each compared byte for
# byte with the results made on x86-64.
#
#   scripts/cross-test.sh [aarch64] [windows]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(aarch64)
# Tests left out under emulation, each for a reason of the host it runs on,
# not of the game: the real-time clock tests measure the host's wall clock,
# which an emulator slows unevenly. On Windows: POSIX signals, file modes
# and /dev/full; names that differ only in letter case are one file there; an
# open file cannot be deleted (the fixtures remove folders with files still
# open); libsndfile is built without MP3 (scripts/cross/windows-libs.sh).
skip_aarch64='^RealTimeClock\.'
skip_windows='^(RealTimeClock\.|Signals\.AProgramThatDoesNotLeave|DosFiles\.(ReadWriteSeekSizeAndAShortRead|WritingAReadOnlyFileOrFolder)|HighScoreFile\.AFailedSaveLeaves|FolderFiles\.MakeFoldersMakesTheMissingOnesPrivate|TraceFile\.HoldsTheHeader|CdDisc\.EveryFormatPlays|CdDriverTest\.|CdAudioTest\.Survey)'
for target in "${targets[@]}"; do
    echo "== cross build for $target"
    start=$SECONDS
    "$root/scripts/cross-build.sh" "$target"
    echo "== $target: unit tests and replays under emulation (built in $((SECONDS - start)) s)"
    start=$SECONDS
    skip="skip_$target"
    ctest --test-dir "$root/build-$target" --output-on-failure -j "$(nproc)" -E "${!skip}"
    echo "== $target: tests passed in $((SECONDS - start)) s"
done
