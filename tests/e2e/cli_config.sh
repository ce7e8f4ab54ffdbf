#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The settings file from the shell, as a player meets it: the README's recipe
# on a new account, --help and --print-config into an output that cannot
# take them, and a --config that is no file.
#
#   bash cli_config.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

# The README's recipe, as written there, on an account with no ~/.config.
recipe="$(awk '/^## Settings/ {on = 1} on && /^    / {print substr($0, 5)} on && /--print-config >/ {exit}' \
    "$source_dir/README.md")"
[[ "$recipe" == *"--print-config >"* ]] || fail "no --print-config recipe in the README's Settings"
home="$work/home"
mkdir -p "$home"
set +e
bin="$(cd "$(dirname "$game")" && pwd)"
(cd "$home" && HOME="$home" XDG_CONFIG_HOME="" PATH="$bin:$PATH" \
    bash -euc "${recipe//zelkaroo /$(basename "$game") }") >"$work/recipe.out" 2>&1
rc=$?
set -e
conf="$home/.config/zelkaroo/zelkaroo.conf"
[[ $rc == 0 && -s "$conf" ]] || fail "the README's recipe: exit $rc, $(head -c 300 "$work/recipe.out")"
[[ -s "$conf" ]] && ! grep -q '^\[window\]$' "$conf" && fail "the recipe's file has no [window]"

# Output that cannot take the text: 74 and a line that says why, for each
# of the three texts the player asks for.
for what in --help --print-config --version; do
    for how in full limit; do
        set +e
        case "$how" in
            full)
                "$game" --no-config "$what" >/dev/full 2>"$work/err"
                rc=$?
                ;;
            # No room at all: even the version line goes past it. Standard
            # error goes through a pipe, which the limit does not stop.
            limit)
                (ulimit -f 0 && exec "$game" --no-config "$what" >"$work/out") 2>&1 | cat >"$work/err"
                rc=${PIPESTATUS[0]}
                ;;
        esac
        set -e
        [[ $rc == 74 ]] || fail "$what into a $how output: exit $rc, expected 74"
        grep -q "^zelkaroo: standard output: .* not written whole$" "$work/err" ||
            fail "$what into a $how output said: $(head -c 300 "$work/err")"
    done
done

# A --config that is no file: one line and 64 at once, nothing read.
mkfifo "$work/fifo"
mkdir "$work/folder"
for path in /dev/zero "$work/fifo" "$work/folder"; do
    set +e
    timeout 20 "$game" --config "$path" --print-config >"$work/out" 2>"$work/err"
    rc=$?
    set -e
    [[ $rc == 64 ]] || fail "--config $path: exit $rc, expected 64"
    [[ "$(head -n 1 "$work/err")" == "zelkaroo: --config: '$path' is not a regular file" ]] ||
        fail "--config $path said: $(head -c 300 "$work/err")"
done
set +e
"$game" --config /dev/null --print-config >"$work/out" 2>"$work/err"
rc=$?
set -e
[[ $rc == 0 && ! -s "$work/err" ]] || fail "--config /dev/null: exit $rc, $(head -c 300 "$work/err")"

finish
