#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game without music, headless: no CD-ROM extension at all, an empty
# drive, a tray left open (closed by the game, the survey still sees it
# open), and discs that cannot be read (one line on standard error naming the
# file and the line). Every run plays to the farewell and exits with code 0,
# and nothing is heard.
#
#   bash cd_without_disc.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/cd_lib.bash" "$0" "$@"

# silent_run LABEL OPTIONS...: the keys of the music runs, and silence.
silent_run() {
    local label="$1"
    shift
    new_run "$label"
    play 4 "$keys_p_then_n" --cd-log "$run/cd.log" --audio-out "$run/cd.wav" "$@"
    expect_rc 0
    expect_tone 0 12 silence "$label"
    if [[ -f "$run/cd.log" ]] && grep -q "Play Audio" "$run/cd.log"; then
        fail "$run: a play was sent: $(grep "Play Audio" "$run/cd.log" | head -n 1)"
    fi
}

silent_run no-extension
# The log shows the game asking and nobody answering.
grep -q "1500h no CD-ROM extension: no answer" "$run/cd.log" ||
    fail "$run: the log does not show the unanswered installation check"
if grep -v "no CD-ROM extension: no answer" "$run/cd.log" | grep -q .; then
    fail "$run: the extension answered without --cd: $(grep -v "no answer" "$run/cd.log" | head -n 1)"
fi
[[ ! -s "$run/err" ]] || fail "$run: said something: $(cat "$run/err")"

silent_run empty --cd empty
grep -q "Device Status 0A12h" "$run/cd.log" || fail "$run: the drive did not report 'no disc'"
[[ "$(grep -c "Stop Audio" "$run/cd.log")" == 4 ]] || fail "$run: expected two stops on P and two at the farewell"

make_disc cue
silent_run door-open --cd "$disc" --cd-door open
grep -q "Device Status 0A13h" "$run/cd.log" || fail "$run: the survey did not see the tray open"
grep -q "IOCTL output Close Tray" "$run/cd.log" || fail "$run: the game did not close the tray"

# Bad discs: one line naming the sheet (or folder) and the line; the drive stays empty.
bad="$work/bad"
mkdir -p "$bad/folder"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:75\n' >"$bad/times.cue"
printf 'REM\nFILE "gone.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$bad/missing.cue"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR' >"$bad/noise.cue"
for case in "times.cue|times.cue:3: time 00:00:75 is not MM:SS:FF" \
    "missing.cue|missing.cue:2: the file gone.bin is missing" \
    "folder|folder: holds no track files" \
    "noise.cue|noise.cue:3: not a text line"; do
    file="${case%%|*}"
    said="${case#*|}"
    silent_run "bad-$file" --cd "$bad/$file"
    [[ "$(wc -l <"$run/err")" == 1 ]] || fail "$run: expected one line on standard error, got: $(cat "$run/err")"
    grep -qF "$said" "$run/err" || fail "$run: standard error '$(cat "$run/err")' does not say '$said'"
    grep -q "Device Status 0A12h" "$run/cd.log" || fail "$run: the drive is not empty"
done
finish
