#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Serves the browser version (build-web/, built first when missing) on
# 127.0.0.1, port 8080 or the one given, until Ctrl+C.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
[[ -f "$root/build-web/index.html" && -f "$root/build-web/zelkaroo.wasm" ]] || "$root/scripts/web-build.sh"
echo "Zelkaroo in the browser: http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory "$root/build-web" "$port"
