#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/regenerate-golden.sh on a copy of the tree. With the game as it
# is, every expected result comes out unchanged and nothing is written. With
# a game whose replays of wave.zdm end otherwise, every time, only
# wave.hash changes, and the report says so. With a game whose replays of it
# differ from one run to the next, the checks fail and nothing is written.
#
#   bash regenerate_golden.sh <path-to-zelkaroo> <source-dir> <build-dir>
set -euo pipefail
source "$(dirname "$0")/game_lib.bash" "$0" "$@"

# build_with FAULT: a build folder whose zelkaroo is the game itself (none),
# or the game with its replays of wave.zdm ending in one more trace line:
# each time (steady) or the second time only (flaky).
build_with() {
    local fault="$1" dir="$work/build-$1"
    mkdir -p "$dir"
    cat >"$dir/zelkaroo" <<END
#!/usr/bin/env bash
trace="" demo="" args=("\$@")
for ((i = 0; i + 1 < \$#; i++)); do
    case "\${args[i]}" in
        --trace) trace="\${args[i + 1]}" ;;
        --playdemo) demo="\${args[i + 1]}" ;;
    esac
done
"$game" "\$@" && rc=0 || rc=\$?
if [[ "$fault" != none && "\$demo" == */wave.zdm && -n "\$trace" ]]; then
    n=\$((\$(cat "$dir/count" 2>/dev/null || echo 0) + 1))
    echo "\$n" >"$dir/count"
    [[ "$fault" == steady || \$n == 2 ]] && echo "1,0" >>"\$trace"
fi
exit \$rc
END
    chmod +x "$dir/zelkaroo"
    echo "$dir"
}

# regenerate FAULT [options...]: runs it on a fresh copy of the tree; sets
# $rc, $out (its report) and $tree.
regenerate() {
    local fault="$1" build
    shift
    build="$(build_with "$fault")"
    tree="$work/tree-$fault"
    mkdir -p "$tree/tests" "$tree/scripts" "$work/tmp"
    cp -a "$source_dir/data" "$tree/"
    cp -a "$source_dir/tests/e2e" "$source_dir/tests/expected" "$tree/tests/"
    cp "$source_dir/scripts/regenerate-golden.sh" "$tree/scripts/"
    set +e
    out="$(TMPDIR="$work/tmp" bash "$tree/scripts/regenerate-golden.sh" "$@" "$build" 2>&1)"
    rc=$?
    set -e
}

# The files of the copy that differ from the source tree's.
differing() {
    diff -rq "$source_dir/tests/expected" "$tree/tests/expected" | sed "s#.*$tree/tests/expected/##; s# differ##" || true
}

files="$(find "$source_dir/tests/expected" -type f | wc -l)"

regenerate none
[[ $rc == 0 ]] || fail "unchanged game: exit code $rc: $out"
[[ "$(grep -c '^  unchanged  ' <<<"$out")" == "$files" ]] || fail "unchanged game: not every file reported unchanged: $out"
grep -q "nothing written" <<<"$out" || fail "unchanged game: the report does not say nothing was written: $out"
[[ -z "$(differing)" ]] || fail "unchanged game: files written: $(differing)"

regenerate steady
[[ $rc == 0 ]] || fail "steady change: exit code $rc: $out"
grep -qx '  changed    demos/wave.hash: trace' <<<"$out" || fail "steady change: wave.hash not reported changed: $out"
[[ "$(grep -c '^  changed' <<<"$out")" == 1 ]] || fail "steady change: other files reported changed: $out"
[[ "$(differing)" == demos/wave.hash ]] || fail "steady change: files written: $(differing)"

regenerate flaky
[[ $rc == 1 ]] || fail "flaky game: exit code $rc, expected 1: $out"
grep -q "wave.zdm: replayed once more it ends otherwise" <<<"$out" || fail "flaky game: the report does not name the replay: $out"
grep -q "nothing written" <<<"$out" || fail "flaky game: the report does not say nothing was written: $out"
[[ -z "$(differing)" ]] || fail "flaky game: files written: $(differing)"

finish
