#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the screenshots the AppStream metainfo shows: the title picture and a
# moment of play, from a headless run with a fixed seed, each pixel made 5x6
# so that the 320x200 picture has its 4:3 shape at 1600x1200.
#   bash data/screenshots/make.sh <path-to-zelkaroo>
set -euo pipefail
game="${1:?usage: make.sh <path-to-zelkaroo>}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here"/../zelkaroo.00[23] "$work/"
cat >"$work/keys.txt" <<END
wait 2500
snap $work/title.png
wait 3500
tap Up
wait 1500
press Left
wait 700
release Left
wait 1200
press Right
wait 500
release Right
wait 2500
snap $work/play.png
press Alt X
END
"$game" --headless --seed 7 --dir "$work" --script "$work/keys.txt" >/dev/null
for name in title play; do
  convert "$work/$name.png" -filter point -resize '1600x1200!' -strip "$here/$name.png"
done
