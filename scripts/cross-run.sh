#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the game of a cross build (scripts/cross-build.sh) with the
# given arguments, through the target's emulator: qemu-aarch64 with the
# target's library path, or wine.
#
#   scripts/cross-run.sh aarch64|windows ARGS...
#   e.g. scripts/cross-run.sh aarch64 --timedemo tests/expected/demos/circle.zdm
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
# An SDL program under qemu-user hangs before its window when there is no
# session bus (D-Bus would try to start one): a bus that is not there is
# asked once and given up.
[[ "$target" == aarch64 ]] && export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/zelkaroo-no-bus}"
exec "$runner" "$@"
