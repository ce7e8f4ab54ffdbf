#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the browser version into build-web/: index.html with its scripts and
# style, zelkaroo.js and zelkaroo.wasm, and the shipped title picture and font.
# Everything comes from Debian: its emscripten, and zlib from Debian's source
# (built once and cached, see scripts/web-deps.sh). Put build-web/ on any
# static web host as it is; scripts/web-serve.sh serves it here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zlib="$("$root/scripts/web-deps.sh" "$@" | tail -n 1)"
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$root/build-web-obj" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELKAROO_WEB_ZLIB="$zlib" -DZELKAROO_WEB_OUT="$root/build-web" \
  -DZELKAROO_WERROR="${ZELKAROO_WERROR:-OFF}" >/dev/null
cmake --build "$root/build-web-obj" -j "${JOBS:-$(nproc)}"
echo "web-build: the page is in $root/build-web (scripts/web-serve.sh serves it)"
