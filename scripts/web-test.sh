#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the browser version and plays it in Debian's Chromium, headless,
# driven by puppeteer-core and axe-core from npm (tests/web): the title and
# start prompt against the desktop's headless pictures, keys, a crash and name
# entry, the name after a reload, a save refused by a full storage, hostile
# links, imports, demos from the server and the disk and the timedemos ending
# in the desktop's final state, a gamepad, the keyboard's way through the
# controls and the WCAG A and AA rules, the licences, music; then a phone
# (touch, 390x844): the first visit's hint, taps, the Keyboard field, Quit.
# Screenshots of each step go to build-web-shots/.
#
#   scripts/web-test.sh [NATIVE-ZELKAROO]     (default: build-test/zelkaroo)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="${1:-$root/build-test/zelkaroo}"
[[ -x "$native" ]] || { echo "web-test: no desktop build at $native (scripts/test.sh makes one)" >&2; exit 1; }
ZELKAROO_WERROR=ON "$root/scripts/web-build.sh" --test
# The test's own packages, exactly as locked, cached outside the clone.
cache="${ZELKAROO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelkaroo}/npm"
(cd "$root/tests/web" && npm ci --no-audit --no-fund --cache "$cache" --prefer-offline >/dev/null)
shots="$root/build-web-shots"
rm -rf "$shots"
node "$root/tests/web/page_test.mjs" --page "$root/build-web" --native "$native" \
  --demos "$root/tests/expected/demos" --shots "$shots"
