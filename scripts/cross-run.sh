#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the headless game of a cross build (scripts/cross-build.sh) with the
# given arguments, through the target's emulator: qemu-aarch64 with the
# target's library path, or wine.
#
#   scripts/cross-run.sh aarch64|windows ARGS...
#   e.g. scripts/cross-run.sh aarch64 --timedemo tests/demos/circle.zdm
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-}"
case "$target" in
    aarch64 | windows) shift ;;
    *)
        echo "usage: cross-run.sh aarch64|windows ARGS..." >&2
        exit 64
        ;;
esac
# The build writes the emulator's command line once, for its own tests too.
runner="$root/build-$target/zelkaroo-emulated"
[[ -x "$runner" ]] || {
    echo "cross-run.sh: no $target build (scripts/cross-build.sh $target makes it)" >&2
    exit 69
}
exec "$runner" "$@"
