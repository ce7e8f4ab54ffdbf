#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The score server on loopback, for SQLite and for PostgreSQL (started here
# from Debian's packages in a scratch folder, as tests/e2e/board.sh does): a
# bounded run of SUBMISSIONS new runs (the stored demos, long runs and
# tests/board runs, and variants of them that are new demos of the same
# games) sent by CLIENTS clients at once (threads of one Python process, each on a
# kept-alive connection). It prints, per database:
#   runs/s          submissions answered 201 a second of wall time
#   runs/core-s     submissions per CPU second of the server and its replays
#   p50, p99        latency of a submission (replay included), in ms
# and, before the table, each stored demo's replay: the wall time of the
# replay the server runs, per game, against the machine time the game took
# to play.
#
#   bash bench/board_bench.sh [build-dir] [SUBMISSIONS] [CLIENTS]   (default: build 96 4)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
total="${2:-96}"
clients="${3:-4}"
game="$build/zelkaroo"
board="${BOARD:-$build/zelkaroo-board}"  # BOARD=PROGRAM: another server, for a comparison
for f in "$game" "$board"; do
  [[ -x "$f" ]] || { echo "board_bench.sh: no $f (build zelkaroo and zelkaroo-board)" >&2; exit 1; }
done
work="$(mktemp -d)"
pg_stop="" board_pid=""
cleanup() {
  [[ -n "$board_pid" ]] && kill -KILL "$board_pid" 2>/dev/null || true
  [[ -n "$pg_stop" ]] && eval "$pg_stop" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/empty" "$work/demos"
stored=("$root"/tests/expected/demos/*.zdm "$root"/tests/expected/long/*.zdm "$root"/tests/board/*.zdm)

# --- One replay of each stored demo, as the server runs it.
printf '%-12s %6s %12s %12s %12s %10s\n' demo games "played s" "replay ms" "ms per game" "x faster"
for demo in "${stored[@]}"; do
  start=$(date +%s%N)
  "$game" --headless --no-config --dir "$work/empty" --playdemo "$demo" --results "$work/results" \
    >/dev/null 2>&1
  end=$(date +%s%N)
  python3 - "$demo" "$work/results" "$(((end - start) / 1000))" <<'PY'
import os, sys
data = open(sys.argv[1], 'rb').read()
played_us = int.from_bytes(data[-14:-6], 'little')  # the demo's final machine time
games = sum(1 for _ in open(sys.argv[2]))
replay_us = int(sys.argv[3])
print('%-12s %6d %12.1f %12.1f %12.1f %10.0f' % (os.path.basename(sys.argv[1]), games,
      played_us / 1e6, replay_us / 1e3, replay_us / 1e3 / max(games, 1), played_us / replay_us))
PY
done
echo

# --- New runs to send: variants of the stored demos ("recorded by" changed,
# the checksum made right), each a demo the server has not seen.
python3 - "$work/demos" "$total" "${stored[@]}" <<'PY'
import sys, zlib
out, total, sources = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
for n in range(total):
    data = bytearray(open(sources[n % len(sources)], 'rb').read())
    length = data[16]
    data[17:17 + length] = (b'bench%06d' % n)[:length].ljust(length, b'-')
    data[-4:] = zlib.crc32(bytes(data[:-4])).to_bytes(4, 'little')
    open('%s/%04d.zdm' % (out, n), 'wb').write(data)
PY

# The clients: CLIENTS threads of one process, each sending the next demo
# on a kept-alive connection of its own, so that the clients' own start-up
# (a curl process a request) does not stand between the server's requests.
# One line a submission: its status and its seconds.
cat >"$work/clients.py" <<'PY'
import http.client, sys, threading, time, urllib.parse
url, clients, files = urllib.parse.urlsplit(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
bodies = [open(f, 'rb').read() for f in files]
rows, lock, next_body = [], threading.Lock(), iter(bodies)
def client():
    connection = None
    while True:
        with lock:
            body = next(next_body, None)
        if body is None:
            return
        started = time.perf_counter()
        for attempt in (1, 2):  # once more on a connection the server had closed
            try:
                if connection is None:
                    connection = http.client.HTTPConnection(url.hostname, url.port, timeout=120)
                connection.request('POST', '/api/runs', body,
                                   {'Content-Type': 'application/octet-stream'})
                answer = connection.getresponse()
                answer.read()
                status = answer.status
                if answer.getheader('Connection', '').lower() == 'close':
                    connection.close()
                    connection = None
                break
            except (http.client.HTTPException, OSError):
                connection = None
                status = 0
        with lock:
            rows.append('%d %f' % (status, time.perf_counter() - started))
threads = [threading.Thread(target=client) for _ in range(clients)]
for t in threads: t.start()
for t in threads: t.join()
print('\n'.join(rows))
PY

cpu_ticks() {  # the server's CPU time and its reaped replays', in clock ticks
  awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat"
}

run_database() {  # run_database NAME DATABASE
  local name="$1" database="$2" url="" i
  : >"$work/board.out"
  "$board" --listen 127.0.0.1:0 --database "$database" --game "$game" \
    --submits-per-minute 100000 --replays "$clients" >"$work/board.out" 2>"$work/board.err" &
  board_pid=$!
  for _ in $(seq 200); do
    url="$(sed -n 's|^zelkaroo-board: serving \(http://[^ ]*\)/$|\1|p' "$work/board.out")"
    [[ -n "$url" ]] && break
    sleep 0.05
  done
  [[ -n "$url" ]] || { cat "$work/board.err" >&2; exit 1; }
  local before start end after
  before="$(cpu_ticks "$board_pid")"
  start=$(date +%s%N)
  python3 "$work/clients.py" "$url" "$clients" "$work"/demos/*.zdm >"$work/client-rows"
  end=$(date +%s%N)
  after="$(cpu_ticks "$board_pid")"
  kill -TERM "$board_pid"
  wait "$board_pid" 2>/dev/null || true
  board_pid=""
  python3 -c '
import sys
name, wall_ns, ticks, hz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rows = [line.split() for line in sys.stdin if line.strip()]
taken = [float(t) * 1000 for code, t in rows if code == "201"]
taken.sort()
wall = wall_ns / 1e9
cpu = ticks / hz
pct = lambda p: taken[min(len(taken) - 1, int(p * len(taken)))] if taken else 0
print("%-10s %5d/%-5d %8.1f %11.1f %8.0f %8.0f %8.1f" % (name, len(taken), len(rows),
      len(taken) / wall, len(taken) / cpu if cpu else 0, pct(0.5), pct(0.99), cpu / wall))
' "$name" "$((end - start))" "$((after - before))" "$(getconf CLK_TCK)" \
    <"$work/client-rows"
}

echo "$total submissions, $clients clients at once, $clients replays at once, $(nproc) cores"
printf '%-10s %11s %8s %11s %8s %8s %8s\n' database "201/sent" "runs/s" "runs/core-s" "p50 ms" \
  "p99 ms" "cores"
run_database sqlite "$work/board.sqlite"

pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [[ -z "$pg_bin" ]]; then
  echo "postgresql: left out (no PostgreSQL server; scripts/install-deps.sh --test installs it)"
  exit 0
fi
as_user=()
pg_dir="$work/pg"
mkdir -p "$pg_dir"
if [[ $(id -u) -eq 0 ]]; then
  as_user=(runuser -u postgres --)
  chown postgres "$pg_dir"
  chmod 755 "$work"
fi
"${as_user[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U board >/dev/null
port=$((20000 + RANDOM % 20000))
"${as_user[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w \
  -o "-k $pg_dir -p $port -c listen_addresses=''" start >/dev/null
pg_stop="${as_user[*]} $pg_bin/pg_ctl -D $pg_dir/data -m fast stop"
"${as_user[@]}" "$pg_bin/createdb" -h "$pg_dir" -p "$port" -U board board
run_database postgresql "postgresql:///board?host=$pg_dir&port=$port&user=board"
