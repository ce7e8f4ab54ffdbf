#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the browser version into build-web/: index.html with its scripts and
# style, zelkaroo.js and zelkaroo.wasm, and the shipped title picture and font.
# Everything comes from Debian: its emscripten, and zlib from Debian's source
# (built once and cached, see scripts/web-deps.sh). Put build-web/ on any
# static web host as it is; scripts/web-serve.sh serves it here.
# ZELKAROO_BOARD_URL=http://... gives the page a "Send to the hall of fame"
# button for that zelkaroo-board (it answers pages of any origin);
# zelkaroo-board's own /play/ page has the button without it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zlib="$("$root/scripts/web-deps.sh" "$@" | tail -n 1)"
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$root/build-web-obj" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELKAROO_WEB_ZLIB="$zlib" -DZELKAROO_WEB_OUT="$root/build-web" \
  -DZELKAROO_WERROR="${ZELKAROO_WERROR:-OFF}" -DZELKAROO_BOARD_URL="${ZELKAROO_BOARD_URL:-}" >/dev/null
cmake --build "$root/build-web-obj" -j "${JOBS:-$(nproc)}"
echo "web-build: the page is in $root/build-web (scripts/web-serve.sh serves it)"
