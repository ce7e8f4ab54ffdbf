#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and starts the hall of fame, zelkaroo-board, on
# http://127.0.0.1:8090/ with its SQLite database in the XDG data folder
# (~/.local/share/zelkaroo-board/board.sqlite), and the browser build
# (built with scripts/web-build.sh when build-web/ is not there yet) under
# /play/, so that the page of tables plays every entry's demo.
#
#   scripts/board.sh [--listen ADDRESS:PORT] [--no-web] [zelkaroo-board options...]
#
# Other options go to the server (zelkaroo-board --help), for example
# --database postgresql://board@/board?host=/run/postgresql. Ctrl+C stops it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-board"
web=1 args=()
for word in "$@"; do
  case "$word" in
    --no-web) web=0 ;;
    *) args+=("$word") ;;
  esac
done
"$root/scripts/install-deps.sh" --board
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELKAROO_WINDOW=OFF \
  -DZELKAROO_TESTS=OFF -DZELKAROO_BENCH=OFF >/dev/null
cmake --build "$build" --target zelkaroo zelkaroo-board
if ((web)) && [[ ! -f "$root/build-web/index.html" ]]; then
  echo "board: building the browser build for /play/ (scripts/web-build.sh; --no-web leaves it out)"
  "$root/scripts/web-build.sh"
fi
web_args=()
((web)) && web_args=(--web "$root/build-web")
exec "$build/zelkaroo-board" --game "$build/zelkaroo" "${web_args[@]}" "${args[@]}"
