# SPDX-License-Identifier: MIT
# The score server's end-to-end checks, run against one database: sourced by
# board.sh with GAME, ROOT, BUILD and WORK set, then `board_suite DATABASE`.

board_start() {  # board_start DATABASE [options...]: sets BOARD_URL, BOARD_PID
  local database="$1" out="$WORK/board.out"
  shift
  : >"$out"
  "$BUILD/zelkaroo-board" --listen 127.0.0.1:0 --database "$database" --game "$GAME" "$@" \
    >"$out" 2>"$WORK/board.err" &
  BOARD_PID=$!
  for _ in $(seq 200); do
    BOARD_URL="$(sed -n 's|^zelkaroo-board: serving \(http://[^ ]*\)/$|\1|p' "$out")"
    [[ -n "$BOARD_URL" ]] && return 0
    kill -0 "$BOARD_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "error: the server did not start:" >&2
  cat "$WORK/board.err" >&2
  return 1
}

board_stop() {
  kill -TERM "$BOARD_PID" 2>/dev/null || true
  wait "$BOARD_PID" 2>/dev/null || true
}

submit() {  # submit FILE [NAME]: prints "STATUS BODY" (a body file of its own: runs go in parallel)
  local answer="$WORK/answer.$BASHPID"
  curl -s -o "$answer" -w '%{http_code}' -X POST -H 'Content-Type: application/octet-stream' \
    --data-binary @"$1" "$BOARD_URL/api/runs?name=${2:-}"
  echo " $(cat "$answer" 2>/dev/null)"
  rm -f "$answer"
}

# A demo with one byte changed and its checksum made right again, so that it
# reads as a demo and only its replay can tell.
tamper() {  # tamper IN OUT OFFSET_FROM_END
  python3 - "$1" "$2" "$3" <<'PY'
import sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
at = len(data) - 4 - int(sys.argv[3])
data[at] ^= 0x01
data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, 'little')
open(sys.argv[2], 'wb').write(data)
PY
}

# The same run under another "recorded by" (for messages only): a new demo
# that replays as the old one.
variant() {  # variant IN OUT N
  python3 - "$1" "$2" "$3" <<'PY'
import sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
length = data[16]
data[16 + length] = ord('a') + int(sys.argv[3]) % 26
data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, 'little')
open(sys.argv[2], 'wb').write(data)
PY
}

# A key byte in the middle of the run changed (Left becomes another key, say),
# the checksum made right: a demo whose replay leaves its recording.
changed_key() {  # changed_key IN OUT
  python3 - "$1" "$2" <<'PY'
import sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
at = 16
def skip_str():
    global at
    at += 1 + data[at]
def varint():
    global at
    value = shift = 0
    while True:
        byte = data[at]; at += 1
        value |= (byte & 0x7f) << shift; shift += 7
        if byte < 0x80: return value
skip_str(); at += 12
argc = data[at]; at += 1
for _ in range(argc): skip_str()
at += 2
files = data[at]; at += 1
for _ in range(files):
    skip_str(); at += 4
    size = int.from_bytes(data[at:at + 4], 'little'); at += 4 + size
at += 1
tracks = data[at]; at += 1 + 6 * tracks + 4
keys = int.from_bytes(data[at:at + 4], 'little'); at += 4
for _ in range(keys // 2):
    varint(); varint(); at += 1
varint(); varint()
data[at] ^= 0x01
data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, 'little')
open(sys.argv[2], 'wb').write(data)
PY
}

fail() {
  echo "FAIL ($SUITE): $*" >&2
  exit 1
}

tables() {  # every table as one text, for "nothing was stored" checks
  local speed
  for speed in $(seq 10); do curl -s "$BOARD_URL/api/tables?speed=$speed"; done
}

board_suite() {
  SUITE="$1"
  local database="$1" demo answer status expected before all=""

  # --- Accepted: every stored demo and long run, and the runs recorded in the
  # page, under wine and in a full table (tests/board), with what the game
  # scored.
  board_start "$database" --submits-per-minute 100000
  for demo in "$ROOT"/tests/expected/demos/*.zdm "$ROOT"/tests/expected/long/*.zdm "$ROOT"/tests/board/*.zdm; do
    answer="$(submit "$demo" TESTER)"
    status="${answer%% *}"
    [[ "$status" == 201 ]] || fail "$(basename "$demo") was not taken: $answer"
    # What the game itself says each game scored, played on its own.
    "$GAME" --headless --no-config --dir "$WORK/empty" --playdemo "$demo" \
      --results "$WORK/results" >/dev/null 2>&1 || fail "$(basename "$demo") does not replay"
    expected="$(awk '{split($2,s,"="); if (s[2] > 0) n++} END {print n+0}' "$WORK/results")"
    [[ "$(grep -o '"score":' <<<"$answer" | wc -l)" == "$expected" ]] ||
      fail "$(basename "$demo"): $expected games scored, the answer lists otherwise: $answer"
    all+="$answer"$'\n'
  done
  # A typed name is the game's; a game that scored without earning a place
  # typed none and carries the one sent with the run (two in long-1, one in
  # unnamed.zdm); a game that scored 0 is never listed.
  grep -q '"name":"DISC","score":30' <<<"$all" || fail "cd.zdm's named game is not listed"
  grep -q '"name":"PAGE","score":35' <<<"$all" || fail "the page's run is not listed"
  grep -q '"name":"WINE","score":35' <<<"$all" || fail "the run recorded under wine is not listed"
  [[ "$(grep -o '"name":"TESTER"' <<<"$all" | wc -l)" == 3 ]] ||
    fail "the games that typed no name do not carry the name sent"
  grep -q '"score":0,' <<<"$all" && fail "a game that scored 0 is listed"
  answer="$(submit "$ROOT/tests/expected/demos/cd.zdm")"
  [[ "$answer" == 200* && "$answer" == *'"existing":true'* ]] || fail "a demo sent twice: $answer"
  curl -s "$BOARD_URL/api/runs/1/demo" -o "$WORK/back.zdm"
  cmp -s "$WORK/back.zdm" "$(ls "$ROOT"/tests/expected/demos/*.zdm | head -n 1)" ||
    fail "the stored demo is not the one sent"

  # --- Refused, each with its reason, and nothing stored.
  before="$(tables)"
  changed_key "$ROOT/tests/expected/long/long-1.zdm" "$WORK/key.zdm"
  tamper "$ROOT/tests/expected/long/long-1.zdm" "$WORK/end.zdm" 2
  tamper "$ROOT/tests/expected/long/long-1.zdm" "$WORK/exit.zdm" 1
  tamper "$ROOT/tests/expected/long/long-1.zdm" "$WORK/poll.zdm" 17
  head -c 3000 "$ROOT/tests/expected/long/long-1.zdm" >"$WORK/cut.zdm"
  python3 - "$ROOT/tests/expected/demos/circle.zdm" "$WORK/newer.zdm" <<'PY'
import sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
data[8:10] = (2).to_bytes(2, 'little')
data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, 'little')
open(sys.argv[2], 'wb').write(data)
PY
  local case file reason
  while IFS='|' read -r case file reason; do
    answer="$(submit "$file")"
    [[ "$answer" == 422* && "$answer" == *"$reason"* ]] || fail "$case: $answer"
  done <<EOF2
a changed key|$WORK/key.zdm|poll
a changed end|$WORK/end.zdm|cut off
a changed exit code|$WORK/exit.zdm|exit
a changed final poll|$WORK/poll.zdm|poll
a cut demo|$WORK/cut.zdm|truncated
a newer version|$WORK/newer.zdm|version
a body that is not a demo|$ROOT/README.md|not a demo file
EOF2
  head -c 1100000 /dev/zero >"$WORK/big.zdm"
  answer="$(submit "$WORK/big.zdm")"
  [[ "$answer" == 413* ]] || fail "a demo over the size limit: $answer"
  [[ "$(tables)" == "$before" ]] || fail "a refused run changed the tables"
  board_stop

  # --- A run longer than the server replays, and the rate limit under a flood.
  board_start "$database" --submits-per-minute 3
  python3 - "$ROOT/tests/expected/demos/circle.zdm" "$WORK/endless.zdm" <<'PY'
import sys, zlib
data = bytearray(open(sys.argv[1], 'rb').read())
data[-14:-6] = (1 << 40).to_bytes(8, 'little')  # the final time: twelve days of play
data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, 'little')
open(sys.argv[2], 'wb').write(data)
PY
  answer="$(submit "$WORK/endless.zdm")"
  [[ "$answer" == 422*"longer than this server replays"* ]] || fail "a run over the budget: $answer"
  local codes=""
  for _ in $(seq 8); do codes+="$(submit "$ROOT/tests/expected/demos/circle.zdm" | cut -c1-3) "; done
  [[ "$codes" == *429* ]] || fail "the rate limit: $codes"
  # A bounded flood from one address, 40 runs at once and 10 bodies over the
  # size limit: none gets past the spent bucket, every oversized body is
  # refused, and the server still answers after.
  head -c 2000000 /dev/zero >"$WORK/huge.zdm"
  local flood=() n file
  for n in $(seq 50); do
    file="$ROOT/tests/expected/demos/circle.zdm"
    ((n > 40)) && file="$WORK/huge.zdm"
    (submit "$file" | cut -c1-3 >"$WORK/flood-$n") &
    flood+=($!)
  done
  wait "${flood[@]}"
  codes="$(cat "$WORK"/flood-* | sort | uniq -c | tr -s ' \n' ' ')"
  # (000: the server closed the connection before it answered, under the
  # flood or while a body it will not take was still coming: refused too.)
  [[ "$(cat "$WORK"/flood-{1..40} | grep -Ec '^20[01]$')" -le 1 ]] ||
    fail "a flood got past the limit: $codes"
  [[ "$(cat "$WORK"/flood-{41..50} | grep -Ec '^(413|429|000)$')" == 10 ]] ||
    fail "oversized bodies: $codes"
  [[ "$(curl -s -o /dev/null -w '%{http_code}' "$BOARD_URL/api/challenge")" == 200 ]] ||
    fail "the server does not answer after a flood"
  board_stop
  # Behind a reverse proxy each client has its own bucket (the proxy's last
  # X-Forwarded-For address), whatever it says before it.
  board_start "$database" --submits-per-minute 1 --behind-proxy
  local via
  for via in "10.0.0.1" "10.0.0.1" "6.6.6.6, 10.0.0.2"; do
    codes="$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "X-Forwarded-For: $via" \
      -H 'Content-Type: application/octet-stream' --data-binary @"$ROOT/tests/expected/demos/circle.zdm" \
      "$BOARD_URL/api/runs") $codes"
  done
  [[ "$codes" == "200 429 200 "* ]] || fail "the limit behind a proxy: $codes"
  board_stop

  # --- Durable: killed at random moments while runs come in; every run that
  # was answered 201 is there after a restart.
  local round id
  : >"$WORK/taken"
  for round in 1 2 3 4; do
    board_start "$database" --submits-per-minute 100000
    for demo in "$ROOT"/tests/expected/long/*.zdm "$ROOT"/tests/expected/demos/*.zdm; do
      variant "$demo" "$WORK/r$round-$(basename "$demo")" "$round"
    done
    for demo in "$WORK"/r"$round"-*.zdm; do
      (answer="$(submit "$demo")"
       [[ "$answer" == 201* ]] && sed -n 's/.*"run":\([0-9]*\),.*/\1/p' <<<"$answer" >>"$WORK/taken") &
    done
    sleep "$((RANDOM % 2)).$((RANDOM % 10))"
    kill -KILL "$BOARD_PID"
    wait 2>/dev/null || true
  done
  board_start "$database"
  while read -r id; do
    [[ "$(curl -s -o /dev/null -w '%{http_code}' "$BOARD_URL/api/runs/$id/demo")" == 200 ]] ||
      fail "run $id was answered 201 but is gone after a restart"
  done <"$WORK/taken"
  board_stop
  echo "ok ($SUITE): accepted, refused, limits, $(wc -l <"$WORK/taken") runs kept through kills"
}
