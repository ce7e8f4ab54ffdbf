#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shipped title picture and font, end to end: the game shows our picture
# with its palette (Space cuts it short) and then draws its texts in our
# font; the data files are what their sources make; the converters for
# players and modders go both ways without loss and explain what they refuse.
#
#   bash pcx_title.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"
build_dir="${3:?usage: $0 <zelkaroo> <source-dir> <build-dir>}"

data="$source_dir/data"
pcxconv="$build_dir/tools/pcxconv/zelkaroo_pcxconv"
fontconv="$build_dir/tools/fontconv/zelkaroo_fontconv"
titleart="$build_dir/tools/titleart/zelkaroo_titleart"
for tool in "$pcxconv" "$fontconv" "$titleart"; do
    [[ -x "$tool" ]] || { fail "no tool at $tool"; finish; }
done
have_magick=0
command -v convert >/dev/null && command -v compare >/dev/null && have_magick=1

# byte FILE OFFSET: one unsigned byte of a file.
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# The 768 palette bytes at the end of a file, each shifted right by 2 or not.
palette_bytes() { tail -c 768 "$1" | od -An -v -tu1 | awk -v s="$2" '{for (i = 1; i <= NF; i++) print int($i / s)}'; }
# Pixels of two pictures that differ by more than the DAC's 6-bit rounding.
differing_pixels() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true; }

with_files() {
    new_run "$1"
    cp "$data/zelkaroo.002" "$data/zelkaroo.003" "$run/data/"
}

# --- The title picture on the screen, with its palette in the DAC ----------
with_files title
play 7 "wait 1000
snap $run/shown.png
dump $run/shown.dump
wait 1500
snap $run/still.png
press Alt X"
expect_rc 0
if ! cmp -s <(palette_bytes "$run/shown.dump" 1) <(palette_bytes "$data/zelkaroo.002" 4); then
    fail "title: the DAC does not hold the picture's palette shifted to 6 bits"
fi
if ((have_magick)); then
    "$pcxconv" to-png "$data/zelkaroo.002" "$work/title.png"
    n=$(differing_pixels "$run/shown.png" "$work/title.png")
    [[ "$n" == 0 ]] || fail "title: $n pixels of the screen differ from the picture"
    n=$(differing_pixels "$run/still.png" "$work/title.png")
    [[ "$n" == 0 ]] || fail "title: gone before its three seconds ($n pixels differ at 2.5 s)"

    # Space cuts it short: at 2.5 s the playfield is up instead.
    with_files space
    play 7 "wait 1000
tap Space
wait 1460
snap $run/after.png
press Alt X"
    expect_rc 0
    n=$(differing_pixels "$run/after.png" "$work/title.png")
    ((n > 30000)) || fail "space: the title is still shown after Space ($n pixels differ)"
fi

# --- The texts in our font ---------------------------------------------------
# At the start prompt, "Press up arrow..." stands at (2, 2) in colour 0 on the
# bright top band: every set pixel of our 'P' is 0 there, every clear one not.
with_files font
play 7 "wait 5000
dump $run/prompt.dump
press Alt X"
expect_rc 0
for r in $(seq 0 15); do
    bits=$(byte "$data/zelkaroo.003" $((0x50 * 16 + r)))
    for i in $(seq 0 7); do
        pixel=$(byte "$run/prompt.dump" $(((2 + r) * 320 + 2 + i)))
        if (((bits >> (7 - i)) & 1)); then
            [[ "$pixel" == 0 ]] || fail "font: row $r column $i of 'P' is set but shows $pixel"
        else
            [[ "$pixel" != 0 ]] || fail "font: row $r column $i of 'P' is clear but drawn"
        fi
    done
done

# --- The shipped files are what their sources make -----------------------------
"$fontconv" to-font "$data/src/zelkaroo-font.txt" "$work/font.003"
cmp -s "$work/font.003" "$data/zelkaroo.003" ||
    fail "data/zelkaroo.003 is not what data/src/zelkaroo-font.txt makes (run the update_data target)"
"$titleart" -o "$work/title.002" --font "$data/zelkaroo.003"
cmp -s "$work/title.002" "$data/zelkaroo.002" ||
    fail "data/zelkaroo.002 is not what zelkaroo_titleart draws (run the update_data target)"

# --- zelkaroo_pcxconv ------------------------------------------------------------
"$pcxconv" --help >"$work/help" || fail "pcxconv --help failed"
grep -q "to-pcx" "$work/help" || fail "pcxconv --help does not list to-pcx"
"$pcxconv" to-png "$data/zelkaroo.002" "$work/rt.png"
"$pcxconv" to-pcx "$work/rt.png" "$work/rt.pcx"
cmp -s "$work/rt.pcx" "$data/zelkaroo.002" || fail "pcxconv: PCX -> PNG -> PCX changed the picture"

expect_refusal() {  # expect_refusal WHAT TEXT-IN-THE-MESSAGE COMMAND...
    local what="$1" text="$2"
    shift 2
    if "$@" >"$work/out" 2>"$work/err"; then
        fail "$what: accepted"
    elif ! grep -qi -- "$text" "$work/err"; then
        fail "$what: the message does not say \"$text\": $(cat "$work/err")"
    fi
}
if ((have_magick)); then
    convert "$data/zelkaroo.002" "$work/magick.png"
    n=$(differing_pixels "$work/magick.png" "$work/rt.png")
    [[ "$n" == 0 ]] || fail "pcxconv: ImageMagick sees $n pixels of our PCX otherwise"
    convert -size 320x200 gradient:red-blue "$work/rgb.png"
    expect_refusal "pcxconv: a true-colour PNG" "paletted" "$pcxconv" to-pcx "$work/rgb.png" "$work/x.pcx"
    "$pcxconv" to-pcx --quantise "$work/rgb.png" "$work/q.pcx" || fail "pcxconv --quantise failed"
    [[ "$(identify -format '%w %h %[type]' "$work/q.pcx")" == "320 200 Palette" ]] ||
        fail "pcxconv --quantise: not a 320x200 paletted picture"
    convert -size 64x64 xc:red -type Palette PNG8:"$work/small.png"
    expect_refusal "pcxconv: a 64x64 picture" "320 x 200" "$pcxconv" to-pcx "$work/small.png" "$work/x.pcx"
fi
printf 'not a picture' >"$work/junk.pcx"
expect_refusal "pcxconv: a file that is no PCX" "PCX" "$pcxconv" to-png "$work/junk.pcx" "$work/x.png"
expect_refusal "pcxconv: a missing file" "exist" "$pcxconv" to-png "$work/none.pcx" "$work/x.png"

# --- zelkaroo_fontconv -------------------------------------------------------------
"$fontconv" --help >"$work/help" || fail "fontconv --help failed"
for sheet in "plain" "grid" "scaled"; do
    case "$sheet" in
    plain) options=() ;;
    grid) options=(--grid) ;;
    scaled) options=(--grid --scale 3) ;;
    esac
    "$fontconv" to-png "${options[@]}" "$data/zelkaroo.003" "$work/$sheet.png"
    "$fontconv" to-font "$work/$sheet.png" "$work/$sheet.003"
    cmp -s "$work/$sheet.003" "$data/zelkaroo.003" || fail "fontconv: font -> $sheet PNG -> font changed it"
done
"$fontconv" to-text "$data/zelkaroo.003" "$work/sheet.txt"
"$fontconv" to-font "$work/sheet.txt" "$work/text.003"
cmp -s "$work/text.003" "$data/zelkaroo.003" || fail "fontconv: font -> text -> font changed it"

head -c 4000 "$data/zelkaroo.003" >"$work/short.003"
expect_refusal "fontconv: a 4000-byte font" "4096" "$fontconv" to-png "$work/short.003" "$work/x.png"
sed '20s/.*/..#..x../' "$work/sheet.txt" >"$work/bad.txt"
expect_refusal "fontconv: a bad row" "line 20" "$fontconv" to-font "$work/bad.txt" "$work/x.003"
grep -v '^glyph 0x41' "$work/sheet.txt" >"$work/missing.txt"
expect_refusal "fontconv: a glyph without its header" "line" "$fontconv" to-font "$work/missing.txt" "$work/x.003"
if ((have_magick)); then
    convert -size 100x100 xc:black "$work/odd.png"
    expect_refusal "fontconv: a sheet of the wrong size" "128 x 256" "$fontconv" to-font "$work/odd.png" "$work/x.003"
fi

finish
