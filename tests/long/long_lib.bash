# SPDX-License-Identifier: MIT
# The long runs (sourced by record.sh and tests/e2e/long_runs.sh).
#
#   long_run GAME KEYS WORK    runs the headless game on the key script KEYS
#                              (its first line gives the options) in a fresh
#                              folder under WORK, with the shipped title
#                              picture and font, and prints the final state
#                              and the hash of the play record: the lines of
#                              NAME.hash.

long_run() {
    local game="$1" keys="$2" work="$3" name words word options=() rc
    local data
    data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)"
    name="$(basename "$keys" .keys)"
    mkdir -p "$work/$name/data"
    cp "$data/zelkaroo.002" "$data/zelkaroo.003" "$work/$name/data/"
    head -c 1500 /dev/zero >"$work/$name/data/zelkaroo.001"
    read -r -a words <<<"$(head -n 1 "$keys" | sed -n 's/^# options: //p')"
    for word in "${words[@]}"; do options+=("$word"); done
    set +e
    # Recorded as a demo too, as the stored demos were: the final state is
    # written where the run records or replays.
    "$game" --headless --dir "$work/$name/data" --script "$keys" --timeout 3600000 \
        --record "$work/$name/run.zdm" --trace "$work/$name/trace.csv" \
        --final-state "$work/$name/state" "${options[@]}" \
        >"$work/$name/out" 2>"$work/$name/err"
    rc=$?
    set -e
    if [[ ! -f "$work/$name/state" ]]; then
        echo "long run $name: no final state, exit code $rc: $(head -c 300 "$work/$name/err")" >&2
        return 1
    fi
    cat "$work/$name/state"
    echo "frames $(awk -F, 'NR > 1 && $2 != 0' "$work/$name/trace.csv" | wc -l)"
    echo "trace $(sha256sum <"$work/$name/trace.csv" | cut -d' ' -f1)"
}
