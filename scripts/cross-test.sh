#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the game for each target given (default: aarch64) and
# runs its tests under the target's emulator: every unit test, then the
# stored demos, the golden game and the long runs, each compared byte for
# byte with the results made on x86-64.
#
#   scripts/cross-test.sh [aarch64] [windows]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(aarch64)
for target in "${targets[@]}"; do
    echo "== cross build for $target"
    start=$SECONDS
    "$root/scripts/cross-build.sh" "$target"
    echo "== $target: unit tests and replays under emulation (built in $((SECONDS - start)) s)"
    start=$SECONDS
    ctest --test-dir "$root/build-$target" --output-on-failure -j "$(nproc)"
    echo "== $target: tests passed in $((SECONDS - start)) s"
done
