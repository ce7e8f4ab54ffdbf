#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game's modules (Linux): --help and a headless run load neither SDL nor
# libcurl; a game whose modules are missing still runs headless, and says
# in one line why it opens no window (exit 69) or sends no run (exit 75).
#
#   bash modules.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
GAME="$1" BUILD="$3"
if [[ ! -e "$BUILD/zelkaroo-window.so" && ! -e "$BUILD/zelkaroo-submit.so" ]]; then
  echo "ok: a build without modules (nothing to check)"
  exit 0
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mkdir -p "$WORK/data"

# What the dynamic loader loads for --help and for a headless run.
for run in "--help" "--headless --no-config --dir $WORK/data --timeout 200"; do
  # shellcheck disable=SC2086
  loaded="$(LD_DEBUG=libs "$GAME" $run 2>&1 >/dev/null | sed -n 's/.*calling init: //p' || true)"
  [[ -n "$loaded" ]] || fail "$run: LD_DEBUG=libs told nothing"
  grep -Eq 'libSDL2|libcurl|zelkaroo-(window|submit)' <<<"$loaded" &&
    fail "$run loads $(grep -E 'libSDL2|libcurl|zelkaroo-' <<<"$loaded" | tr '\n' ' ')"
done

# The game alone, its modules nowhere to be found.
cp "$GAME" "$WORK/zelkaroo"
alone="$WORK/zelkaroo"
"$alone" --headless --no-config --dir "$WORK/data" --timeout 200 >/dev/null 2>&1 && rc=0 || rc=$?
[[ $rc == 124 ]] || fail "a headless run without the modules: exit $rc"
if [[ -e "$BUILD/zelkaroo-window.so" ]]; then
  DISPLAY=:0 "$alone" --no-config --dir "$WORK/data" >/dev/null 2>"$WORK/err" && rc=0 || rc=$?
  [[ $rc == 69 && "$(wc -l <"$WORK/err")" == 1 ]] &&
    grep -q "^zelkaroo: no window could be opened: .*zelkaroo-window.so: .*(--headless runs without)$" \
      "$WORK/err" || fail "no window module: exit $rc: $(cat "$WORK/err")"
fi
if [[ -e "$BUILD/zelkaroo-submit.so" ]]; then
  printf 'wait 7000\ntap Up\nwait 9000\ntap N\nwait 3000\n' >"$WORK/keys"
  "$alone" --no-config --dir "$WORK/data" --seed 1 --script "$WORK/keys" --submit http://127.0.0.1:9/ \
    >/dev/null 2>"$WORK/err" && rc=0 || rc=$?
  [[ $rc == 75 ]] && grep -q "^zelkaroo: the run was not sent: .*zelkaroo-submit.so" "$WORK/err" ||
    fail "no submit module: exit $rc: $(cat "$WORK/err")"
fi
echo "ok: --help and headless runs load no SDL or libcurl; missing modules say so in one line"
