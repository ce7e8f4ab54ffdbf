#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zelkaroo --submit against a score server on a free loopback port (SQLite
# in a scratch file): a game played headless is sent after the farewell,
# listed with the score and name the game gave, and its demo is the one the
# game recorded; a refusal, a server that is not there and a run that did
# not reach the farewell each say so in one line and exit 75, and the
# temporary demo is gone after. Without --submit nothing is sent.
#
#   bash board_submit.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
GAME="$1" ROOT="$2" BUILD="$3"
WORK="$(mktemp -d)"
cleanup() {
  if [[ -n "${BOARD_PID:-}" ]]; then kill -KILL "$BOARD_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$(dirname "$0")/board_lib.bash"
SUITE=submit
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR" "$WORK/data"

# The golden game's keys without its dumps: one game, a pill, a crash into
# the wall, the name GOLDEN typed for the table, N at the new-game prompt.
sed '/^dump /d' "$ROOT/tests/expected/golden/golden_game.keys" >"$WORK/keys"
config=(--no-config)
play() {  # play EXTRA-OPTIONS...: the game headless, its output in $WORK/out, $WORK/err
  set +e
  "$GAME" "${config[@]}" --dir "$WORK/data" --seed 1234 --script "$WORK/keys" "$@" \
    >"$WORK/out" 2>"$WORK/err"
  rc=$?
  set -e
  rm -f "$WORK/data/zelkaroo.001"
}

board_start "$WORK/board.sqlite" --submits-per-minute 100000

# Taken: the game's own score and name, and the demo it recorded.
play --submit "$BOARD_URL/" --record "$WORK/kept.zdm"
[[ $rc == 0 ]] || fail "a run sent: exit $rc: $(cat "$WORK/err")"
grep -q "^zelkaroo: $BOARD_URL/ took the run (run 1)" "$WORK/out" || fail "no answer: $(cat "$WORK/out")"
grep -Eq '^zelkaroo: listed: speed 3: [0-9]+ GOLDEN$' "$WORK/out" || fail "the listing: $(cat "$WORK/out")"
score="$(sed -n 's/^zelkaroo: listed: speed 3: \([0-9]*\) GOLDEN$/\1/p' "$WORK/out")"
curl -s "$BOARD_URL/api/tables?speed=3" | grep -q "\"name\":\"GOLDEN\",\"score\":$score," ||
  fail "the table does not list GOLDEN with $score"
curl -s "$BOARD_URL/api/runs/1/demo" -o "$WORK/back.zdm"
cmp -s "$WORK/back.zdm" "$WORK/kept.zdm" || fail "the stored demo is not the one recorded"

# Without --record the demo goes to a temporary file, gone after; the same
# run again is one the server already has.
play --submit "$BOARD_URL"
[[ $rc == 0 ]] || fail "a run sent again: exit $rc"
grep -q "already had this run (run 1)" "$WORK/out" || fail "sent twice: $(cat "$WORK/out")"
[[ -z "$(ls -A "$TMPDIR")" ]] || fail "the temporary demo was left: $(ls "$TMPDIR")"

# The daily challenge's command, as the server gives it, sends a run that
# goes into the table of the day (these keys score nothing with another seed,
# so the answer says where the run went).
command="$(curl -s "$BOARD_URL/api/challenge" | python3 -c 'import json, sys; print(json.load(sys.stdin)["command"])')"
[[ "$command" == "zelkaroo --seed "[0-9]*" --submit $BOARD_URL/" ]] || fail "the challenge's command: $command"
curl -s -H 'Host: x" onclick="alert(1)' "$BOARD_URL/api/challenge" | grep -q "\"submit\":\"$BOARD_URL/\"" ||
  fail "a Host header that is not a host name went into the challenge's command"
read -r -a words <<<"${command#zelkaroo }"
"$GAME" --no-config --dir "$WORK/data" --script "$WORK/keys" "${words[@]}" >"$WORK/out" 2>"$WORK/err" ||
  fail "the challenge's command: $(cat "$WORK/err")"
rm -f "$WORK/data/zelkaroo.001"
grep -q "took the run (run 2), in today's challenge too" "$WORK/out" ||
  fail "the challenge's run: $(cat "$WORK/out")"

# A copy of the page on another origin may send runs here: the browser's
# preflight is answered, and so is the run.
headers="$(curl -s -D - -o /dev/null -X OPTIONS -H 'Origin: https://page.example' \
  -H 'Access-Control-Request-Method: POST' -H 'Access-Control-Request-Headers: content-type' \
  "$BOARD_URL/api/runs" | tr -d '\r')"
grep -q '^HTTP/1.1 204' <<<"$headers" && grep -qi '^Access-Control-Allow-Origin: \*$' <<<"$headers" &&
  grep -qi '^Access-Control-Allow-Headers: Content-Type$' <<<"$headers" || fail "the preflight: $headers"
curl -s -D - -o /dev/null -H 'Origin: https://page.example' "$BOARD_URL/api/tables?speed=3" |
  grep -qi '^Access-Control-Allow-Origin: \*' || fail "the tables are not answered to another origin"

# Not taken: each says why in one line on stderr, exit 75, nothing stored.
before="$(tables)"
"$GAME" --no-config --dir "$WORK/data" --seed 1234 --script "$WORK/keys" --timeout 3000 \
  --submit "$BOARD_URL" >"$WORK/out" 2>"$WORK/err" && rc=0 || rc=$?
[[ $rc == 124 ]] && grep -q "did not end at the farewell" "$WORK/err" ||
  fail "a run cut short: exit $rc: $(cat "$WORK/err")"
board_stop
board_start "$WORK/board.sqlite" --max-demo 1000
play --submit "$BOARD_URL"
[[ $rc == 75 && "$(wc -l <"$WORK/err")" == 1 ]] && grep -q "refused the run" "$WORK/err" ||
  fail "a refused run: exit $rc: $(cat "$WORK/err")"
board_stop
play --submit "$BOARD_URL"
[[ $rc == 75 ]] && grep -q "could not be sent to $BOARD_URL/" "$WORK/err" ||
  fail "no server: exit $rc: $(cat "$WORK/err")"
[[ -z "$(ls -A "$TMPDIR")" ]] || fail "a temporary demo was left: $(ls "$TMPDIR")"
board_start "$WORK/board.sqlite"
[[ "$(tables)" == "$before" ]] || fail "a run not taken changed the tables"

# The config file's [board] url sends as --submit does; a replay is never sent.
printf '[board]\nurl = %s\n' "$BOARD_URL" >"$WORK/zelkaroo.conf"
config=(--config "$WORK/zelkaroo.conf")
play --record "$WORK/kept.zdm"
grep -q "already had this run" "$WORK/out" || fail "[board] url: $(cat "$WORK/out" "$WORK/err")"
"$GAME" --headless --config "$WORK/zelkaroo.conf" --dir "$WORK/data" --playdemo "$WORK/kept.zdm" \
  >"$WORK/out" 2>&1 || fail "a replay with [board] url: $(cat "$WORK/out")"
grep -q "hall of fame\|the run" "$WORK/out" && fail "a replay was sent: $(cat "$WORK/out")"
"$GAME" --headless --no-config --playdemo "$WORK/kept.zdm" --submit "$BOARD_URL" \
  >/dev/null 2>"$WORK/err" && rc=0 || rc=$?
[[ $rc == 64 ]] || fail "--submit with --playdemo: exit $rc"
"$GAME" --headless --no-config --submit ftp://example.invalid/ >/dev/null 2>"$WORK/err" && rc=0 || rc=$?
[[ $rc == 64 ]] && grep -q "not an http:// or https:// address" "$WORK/err" ||
  fail "a URL that is not http: exit $rc: $(cat "$WORK/err")"
board_stop
echo "ok: --submit sends, lists, refuses in one line, leaves no file"
