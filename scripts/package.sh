#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes what a player downloads, for one target:
#
#   scripts/package.sh [debian]   the Debian/Ubuntu package of this machine's
#                                 architecture, in build-deb/package/
#   scripts/package.sh arm64      the Debian/Raspberry Pi OS/Ubuntu package for
#                                 64-bit ARM (cross-built), in build-deb-arm64/package/
#   scripts/package.sh windows    the Windows zip and installer
#
# The path of each file made is printed last, one a line, and nothing after
# them. ZELKAROO_WERROR=ON makes warnings errors.
#
# Each target's work is scripts/package/TARGET.sh (debian.sh makes both
# .debs); it writes the path of each file it made, one a line, to the file
# named by $ZELKAROO_PACKAGE_MADE, which this script checks and prints.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-debian}"
case "$target" in
  debian) step=("$root/scripts/package/debian.sh") ;;
  arm64) step=("$root/scripts/package/debian.sh" arm64) ;;
  windows) step=("$root/scripts/package/windows.sh") ;;
  *)
    echo "usage: package.sh [debian|arm64|windows]" >&2
    exit 64
    ;;
esac
[[ -x "${step[0]}" ]] || {
  echo "package.sh: no packaging for $target here (${step[0]} is missing)" >&2
  exit 69
}

made="$(mktemp "${TMPDIR:-/tmp}/zelkaroo-made-XXXXXX")"
trap 'rm -f "$made"' EXIT
ZELKAROO_PACKAGE_MADE="$made" "${step[@]}"
[[ -s "$made" ]] || {
  echo "package.sh: $target made no file" >&2
  exit 1
}
while IFS= read -r file; do
  [[ -s "$file" ]] || {
    echo "package.sh: $target names $file, which is missing or empty" >&2
    exit 1
  }
done <"$made"
cat "$made"
