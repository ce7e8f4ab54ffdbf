#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SIGTERM, SIGINT and SIGHUP (the terminal closed) end the game the way
# Alt+X does: through the farewell, with its banner and parting line on
# standard output and exit code 0. SIGPIPE is ignored. SIGQUIT ends at once
# with its core-dump code, but gives the terminal its colours back first.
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

for signal in TERM INT HUP; do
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

# SIGPIPE: nothing happens; the game is still there a second later.
mkdir -p "$work/PIPE"
"$game" --headless --dir "$work/PIPE" --seed 3 --timeout 100000000 >/dev/null 2>"$work/PIPE.err" &
pid=$!
sleep 1
kill -s PIPE "$pid"
sleep 1
if kill -0 "$pid" 2>/dev/null; then
    kill -s TERM "$pid"
    wait "$pid"
    rc=$?
    [[ $rc == 0 ]] || fail "SIGPIPE, then SIGTERM: exit code $rc, not 0"
else
    wait "$pid"
    fail "SIGPIPE ended the game (exit code $?)"
fi

# SIGQUIT on a terminal: the game waits at its start prompt with the
# terminal still in the colours of its last start-up line.
mkdir -p "$work/QUIT"
(
    ulimit -c 0
    script -qefc "sh -c 'echo \$\$ >\"$work/QUIT/pid\"; exec \"$game\" --headless --dir \"$work/QUIT\" --seed 3 --timeout 100000000'" \
        "$work/QUIT/tty" >/dev/null 2>&1
    echo $? >"$work/QUIT/rc"
) &
runner=$!
for _ in $(seq 50); do
    [[ -s "$work/QUIT/pid" ]] && grep -q "drive(s)" "$work/QUIT/tty" 2>/dev/null && break
    sleep 0.1
done
kill -s QUIT "$(cat "$work/QUIT/pid")"
wait "$runner"
[[ "$(cat "$work/QUIT/rc")" == 131 ]] || fail "SIGQUIT: exit code $(cat "$work/QUIT/rc"), not 131"
last_sgr="$(grep -ao $'\e\\[[0-9;]*m' "$work/QUIT/tty" | tail -n 1)"
[[ "$last_sgr" == $'\e[0m' ]] ||
    fail "SIGQUIT: the terminal was left in colours (last SGR '${last_sgr#$'\e'}')"

if ((failures > 0)); then
    trap - EXIT
    echo "cli_signals: $failures check(s) failed (files in $work)" >&2
    exit 1
fi
echo "cli_signals: ok"
