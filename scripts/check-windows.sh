#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer as a player meets it, under wine on a virtual X
# server (as CI runs it):
#   1. it installs silently (/S) into a fresh wine prefix of the build's own,
#      and the installed files are there (the installer's exit code says
#      nothing: a 64-bit wine without its 32-bit side exits 0 from a 32-bit
#      installer and installs nothing);
#   2. the installed game opens its window and shows the start prompt exactly
#      as the headless game captures it, finding its title picture and font
#      beside zelkaroo.exe, and leaves on Alt+X with exit code 0
#      (scripts/check-window.sh);
#   3. it replays a stored demo in its window to the demo's stored final state
#      and trace, with the player's folders where Windows has them (the data
#      folder and config file in %APPDATA%\Zelkaroo);
#   4. the uninstaller (/S) removes the program and its Start-menu entry and
#      leaves the player's high scores and config.
#
#   scripts/check-windows.sh <setup.exe> [<screenshot-folder>]
#
# Each step's seconds are printed. Needs wine, xvfb-run, xauth, xdotool and
# ImageMagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
setup="${1:?usage: check-windows.sh <setup.exe> [<screenshot-folder>]}"
shots="${2:-}"
setup="$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")"

fail() {
  echo "check-windows: FAIL: $*" >&2
  exit 1
}
step_start=$SECONDS
step() {
  echo "check-windows: $1 ($((SECONDS - step_start)) s)"
  step_start=$SECONDS
}

if [[ -z "${ZELKAROO_XVFB_INNER:-}" ]]; then
  for tool in wine wineserver xvfb-run xauth xdotool import compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
  done
  ZELKAROO_XVFB_INNER=1 exec timeout 900 xvfb-run -a -n $((100 + ($$ * 7 + RANDOM) % 3900)) -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash "$0" "$@"
fi
unset ZELKAROO_XVFB_INNER  # check-window.sh starts a server of its own

build="${ZELKAROO_WINDOWS_PACKAGE_BUILD:-$root/build-windows-package}"
export WINEPREFIX="$build/wine-check" WINEDEBUG=-all
# No .NET or HTML engine installers to offer, no menu entries on this desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-windows-XXXXXX")"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$WINEPREFIX"
wineboot --init </dev/null >/dev/null 2>&1 || true
wineserver --wait
step "a fresh wine prefix"

# --- 1. Silent install.
wine "$setup" /S </dev/null >"$work/setup.out" 2>&1 || true
wineserver --wait
program="$WINEPREFIX/drive_c/Program Files/Zelkaroo"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Zelkaroo.lnk"
installed=(zelkaroo.exe libsndfile.dll libmpg123-0.dll libmp3lame-0.dll zelkaroo.002 zelkaroo.003
  README.txt LICENSE.txt THIRD_PARTY.txt licenses/SOURCES.txt uninstall.exe)
for file in "${installed[@]}"; do
  [[ -s "$program/$file" ]] || fail "the installer did not install $file: $(ls "$program" 2>&1 | head -c 300)"
done
cmp -s "$program/zelkaroo.002" "$root/data/zelkaroo.002" || fail "the installed title picture differs"
[[ -s "$menu" ]] || fail "no Start-menu entry ($menu)"
step "installed silently, every file in place"

# The installed game, as the window checks start it. SDL_VIDEODRIVER=x11 is
# the Linux window's; the Windows game takes Windows' own driver.
cat >"$work/game" <<GAME
#!/bin/sh
exec env -u SDL_VIDEODRIVER wine "$program/zelkaroo.exe" "\$@"
GAME
chmod +x "$work/game"

# --- 2. The start prompt, with an empty data folder: the title picture and
# the font come from beside zelkaroo.exe.
ZELKAROO_WINDOW_DATA_EMPTY=1 "$root/scripts/check-window.sh" "$work/game" "$root/data" \
  ${shots:+"$shots/windows-start-prompt.png"} || fail "the window check"
step "the start prompt in the window, Alt+X, exit 0"

# --- 3. A stored demo in the window, with the player's own folders.
appdata="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
[[ -d "$appdata" ]] || appdata="$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' | head -n 1)"
[[ -d "$appdata" ]] || fail "the wine prefix has no AppData\\Roaming"
mkdir -p "$appdata/Zelkaroo"
head -c 1500 /dev/urandom >"$appdata/Zelkaroo/zelkaroo.001"
scores="$(sha256sum <"$appdata/Zelkaroo/zelkaroo.001")"
demo="$root/tests/expected/demos/wave.zdm"
(
  export SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0
  export DISPLAY
  "$work/game" --playdemo "$demo" --farewell off --trace "$work/window.csv" --final-state "$work/window.state" \
    >"$work/demo.out" 2>"$work/demo.err" &
  pid=$!
  window="$(timeout 120 xdotool search --sync --onlyvisible --name '^Zelkaroo$' | head -n 1)" || true
  if [[ -n "$shots" && -n "$window" ]]; then
    for at in 1 2 3 4 5 6; do
      sleep 2
      import -window "$window" "$shots/windows-demo-$at.png" 2>/dev/null || true
    done
  fi
  limit=$((SECONDS + 120))
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < limit)) || { kill "$pid"; exit 124; }
    sleep 0.2
  done
  wait "$pid"
) || fail "the window's replay ended with exit code $?: $(head -c 300 "$work/demo.err")"
{
  cat "$work/window.state"
  echo "trace $(sha256sum <"$work/window.csv" | cut -d' ' -f1)"
} >"$work/window.hash"
diff -u "${demo%.zdm}.hash" "$work/window.hash" >&2 ||
  fail "the window's replay of $(basename "$demo") did not end in its stored state"
[[ "$(sha256sum <"$appdata/Zelkaroo/zelkaroo.001")" == "$scores" ]] ||
  fail "the replay changed the player's high scores"
[[ -s "$appdata/Zelkaroo/zelkaroo.conf" ]] ||
  fail "the window wrote no config file to %APPDATA%\\Zelkaroo: $(ls "$appdata/Zelkaroo")"
step "$(basename "$demo") replayed in the window to its stored state"

# --- 4. Silent uninstall (the uninstaller copies itself away and returns at
# once: its work is waited for).
wine "$program/uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1 || true
limit=$((SECONDS + 60))
while [[ -e "$program" ]]; do
  ((SECONDS < limit)) || fail "60 s on, the uninstaller left: $(cd "$program" && find . | head -c 300)"
  sleep 0.5
done
wineserver --wait
[[ ! -e "$menu" ]] || fail "the uninstaller left the Start-menu entry"
[[ "$(sha256sum <"$appdata/Zelkaroo/zelkaroo.001")" == "$scores" && -s "$appdata/Zelkaroo/zelkaroo.conf" ]] ||
  fail "the uninstaller took the player's high scores or config: $(ls "$appdata/Zelkaroo" 2>&1)"
step "uninstalled silently, the high scores and config kept"
echo "check-windows: OK"
