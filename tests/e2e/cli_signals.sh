#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SIGTERM and SIGINT end the game the way Alt+X does: through the farewell,
# with its banner and parting line on standard output and exit code 0.
#
#   bash cli_signals.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -uo pipefail
game="${1:?usage: $0 <zelkaroo> <source-dir> <build-dir>}"
[[ -x "$game" ]] || { echo "cli_signals: FAIL: no game at '$game'" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-cli-signals-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "cli_signals: FAIL: $*" >&2
    failures=$((failures + 1))
}

for signal in TERM INT; do
    mkdir -p "$work/$signal"
    # No script: the game waits at its start prompt (virtual time runs on,
    # the timeout is far away) until the signal comes.
    "$game" --headless --dir "$work/$signal" --seed 3 --timeout 100000000 \
        >"$work/$signal.out" 2>"$work/$signal.err" &
    pid=$!
    sleep 1
    kill -s "$signal" "$pid"
    # The game must be gone well within the machine's 3 s grace.
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "SIG$signal: still running 5 s after the signal"
        kill -s KILL "$pid"
    fi
    wait "$pid"
    rc=$?
    [[ $rc == 0 ]] || fail "SIG$signal: exit code $rc, not 0 ($(cat "$work/$signal.err"))"
    banners=$(grep -c "■ Zelkaroo v.1.30" "$work/$signal.out")
    [[ $banners == 2 ]] || fail "SIG$signal: $banners banners on standard output, not 2 (no farewell)"
done

if ((failures > 0)); then
    trap - EXIT
    echo "cli_signals: $failures check(s) failed (files in $work)" >&2
    exit 1
fi
echo "cli_signals: ok"
