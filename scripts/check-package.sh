#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a built .deb as a distribution would: lintian finds no error; unpacked
# into a scratch root, every file a desktop and a packager look for is in
# place and valid, the installed game prints its version, replays a stored
# demo to the recorded end, shows its start prompt in a window
# (scripts/check-window.sh), completes its options in bash, and holds no path
# of the folder it was built in. A package for another architecture (arm64)
# is checked the same way, its programs run by qemu-user with that
# architecture's libraries (scripts/install-deps.sh --arm64).
#   scripts/check-package.sh <zelkaroo.deb> [<source-dir>] [<screenshot.png>]
# The third argument keeps the window's screenshot of the start prompt.
set -euo pipefail
deb="${1:?usage: check-package.sh <zelkaroo.deb> [<source-dir>]}"
root="${2:-$(cd "$(dirname "$0")/.." && pwd)}"
screenshot="${3:-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/zelkaroo-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "check-package: FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "-- lintian"
# One run of lintian, shown, and read for errors and for the hardening the
# programs are built with (scripts/package.sh): fortified calls, and
# relocations bound and made read-only at start-up.
lint_ok=yes
report="$(lintian -I --fail-on error "$deb" 2>&1)" || lint_ok=no
grep -v 'running with root privileges' <<<"$report" || true
[[ $lint_ok == yes ]] || fail "lintian reports errors"
hardening="$(grep -o 'hardening-no-[a-z-]*' <<<"$report" | sort -u | tr '\n' ' ' || true)"
[[ -z $hardening ]] || fail "a program is built without the hardening flags: $hardening"

echo "-- unpacked into $work/root"
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
version="$(dpkg-deb -f "$deb" Version)"
id="$(basename "$(ls "$usr"/share/applications/*.desktop)" .desktop)"
expected=(
  games/zelkaroo share/zelkaroo/zelkaroo.002 share/zelkaroo/zelkaroo.003
  lib/games/zelkaroo/zelkaroo-window.so
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  share/icons/hicolor/scalable/apps/zelkaroo.svg share/man/man6/zelkaroo.6.gz
  share/man/man6/zelkaroo_pcxconv.6.gz share/man/man6/zelkaroo_fontconv.6.gz
  share/bash-completion/completions/zelkaroo share/zsh/vendor-completions/_zelkaroo
  share/doc/zelkaroo/copyright share/doc/zelkaroo/changelog.gz share/doc/zelkaroo/LICENSE
  share/doc/zelkaroo/THIRD_PARTY.md share/doc/zelkaroo/ROM_FONT_LICENSE.md
)
# --submit's module where the game was built with libcurl (not for arm64).
if dpkg-deb -f "$deb" Depends | grep -q 'libcurl'; then
  expected+=(lib/games/zelkaroo/zelkaroo-submit.so)
fi
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/zelkaroo.png")
done
for file in "${expected[@]}"; do
  [[ -s "$usr/$file" ]] || fail "missing: /usr/$file"
done
for file in zelkaroo.002 zelkaroo.003; do
  cmp -s "$usr/share/zelkaroo/$file" "$root/data/$file" || fail "$file is not the shipped one"
done

echo "-- the desktop entry and the metainfo"
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"
grep -q "^## $version " "$root/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"

echo "-- the man pages"
for page in "$usr"/share/man/man6/*.6.gz; do
  warnings="$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z 2>&1)"
  [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
done

echo "-- the installed game"
game="$usr/games/zelkaroo"
arch="$(dpkg-deb -f "$deb" Architecture)"
if [[ "$arch" != "$(dpkg --print-architecture)" ]]; then
  # The programs of another architecture run through its emulator, with its C
  # library from the cross toolchain's folder and every other library from
  # the multiarch folder (as cmake/toolchains/ runs the cross build's tests).
  case "$arch" in
    arm64) emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/lib/aarch64-linux-gnu) ;;
    *)
      echo "check-package: no way to run programs for $arch here" >&2
      exit 69
      ;;
  esac
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$game" >"$work/zelkaroo"
  chmod +x "$work/zelkaroo"
  game="$work/zelkaroo"
fi
first="$("$game" --version | head -n 1)"
[[ "$first" == "zelkaroo $version" ]] || fail "--version says '$first', the package is $version"
"$game" --version | grep -q "Zelkaroo v.1.30" || fail "--version does not name the game's v.1.30"
mkdir -p "$work/data"
demo="$root/tests/expected/demos/circle.zdm"
"$game" --headless --playdemo "$demo" --dir "$work/data" --trace "$work/replay.csv" \
  --final-state "$work/replay.state" >/dev/null 2>"$work/replay.err" ||
  fail "the demo replay failed: $(head -c 300 "$work/replay.err")"
{
  cat "$work/replay.state"
  echo "trace $(sha256sum <"$work/replay.csv" | cut -d' ' -f1)"
} >"$work/replay.hash"
diff -u "${demo%.zdm}.hash" "$work/replay.hash" >&2 || fail "the replay did not end as recorded"

echo "-- the installed game's window"
"$root/scripts/check-window.sh" "$game" "$usr/share/zelkaroo" ${screenshot:+"$screenshot"} || fail "the window check"

echo "-- bash completion"
choices="$(bash -c 'source "$1"; COMP_WORDS=(zelkaroo --cd-door ""); COMP_CWORD=2; _zelkaroo
  echo "${COMPREPLY[*]}"' _ "$usr/share/bash-completion/completions/zelkaroo")"
[[ "$choices" == "open closed" ]] || fail "bash completes --cd-door with '$choices'"
if command -v zsh >/dev/null; then
  zsh -n "$usr/share/zsh/vendor-completions/_zelkaroo" || fail "the zsh completion does not parse"
fi

echo "-- no build folder in the program"
for program in "$usr"/games/*; do
  if grep -qaF "$root" "$program"; then fail "$program holds the path $root"; fi
done

if ((failures > 0)); then
  echo "check-package: $failures failure(s)" >&2
  exit 1
fi
echo "check-package: OK ($deb)"
