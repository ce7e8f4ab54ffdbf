#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The score server against both of its databases: SQLite in a scratch file,
# and PostgreSQL started here from Debian's packages in a scratch folder
# (initdb and pg_ctl as an unprivileged user, on a Unix socket), stopped
# after. What each checks is in board_lib.bash.
#
#   bash board.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
GAME="$1" ROOT="$2" BUILD="$3"
WORK="$(mktemp -d)"
mkdir -p "$WORK/empty"
pg_stop=""
cleanup() {
  if [[ -n "${BOARD_PID:-}" ]]; then kill -KILL "$BOARD_PID" 2>/dev/null || true; fi
  if [[ -n "$pg_stop" ]]; then eval "$pg_stop" >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$(dirname "$0")/board_lib.bash"

board_suite "$WORK/board.sqlite"

# PostgreSQL: the server's binaries live under /usr/lib/postgresql/N/bin.
pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [[ -z "$pg_bin" ]]; then
  echo "error: no PostgreSQL server (scripts/install-deps.sh --test installs it)" >&2
  exit 1
fi
as_user=()
pg_dir="$WORK/pg"
mkdir -p "$pg_dir"
if [[ $(id -u) -eq 0 ]]; then
  # initdb refuses root: the cluster belongs to the postgres account.
  as_user=(runuser -u postgres --)
  chown postgres "$pg_dir"
  chmod 755 "$WORK"
fi
"${as_user[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U board --no-sync >/dev/null
port=$((20000 + RANDOM % 20000))
"${as_user[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w \
  -o "-k $pg_dir -p $port -c listen_addresses=''" start >/dev/null
pg_stop="${as_user[*]} $pg_bin/pg_ctl -D $pg_dir/data -m immediate stop"
"${as_user[@]}" "$pg_bin/createdb" -h "$pg_dir" -p "$port" -U board board
board_suite "postgresql:///board?host=$pg_dir&port=$port&user=board"
