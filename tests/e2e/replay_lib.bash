# SPDX-License-Identifier: MIT
# Shared by the checks that replay stored demos (demos.sh, long_runs.sh;
# sourced, not run on its own): a player's folder that no replay may touch,
# the headless replay and the lines of its NAME.hash, which
# scripts/regenerate-golden.sh made.
#
#   source replay_lib.bash "$0" "$@"     (the script's own name, then its arguments)

source "$(dirname "${BASH_SOURCE[0]}")/game_lib.bash" "$@"

# A player's folder with a high-score file of their own.
player="$work/player"
mkdir -p "$player"
head -c 1500 /dev/urandom >"$player/zelkaroo.001"
player_sum="$(sha256sum <"$player/zelkaroo.001")"

check_player_folder() {
    [[ "$(sha256sum <"$player/zelkaroo.001")" == "$player_sum" ]] ||
        fail "$1: the player's high-score file was changed"
    [[ "$(ls "$player")" == "zelkaroo.001" ]] || fail "$1: files appeared in the folder: $(ls "$player")"
}

# replay DEMO OUT [options...]: sets $rc; OUT.state, OUT.csv, OUT.out, OUT.err.
replay() {
    local demo="$1" out="$2"
    shift 2
    set +e
    "$game" --headless --playdemo "$demo" --dir "$player" --trace "$out.csv" \
        --final-state "$out.state" "$@" >"$out.out" 2>"$out.err"
    rc=$?
    set -e
}

# replay_matches DEMO OUT: replays DEMO and compares its final state and
# trace with the stored hash beside it (NAME.hash for NAME.zdm); a failure,
# with the difference, when they differ.
replay_matches() {
    local demo="$1" out="$2" label
    label="$(basename "$demo" .zdm)"
    replay "$demo" "$out"
    [[ $rc -eq 0 ]] || { fail "$label: exit code $rc: $(head -c 300 "$out.err")"; return 1; }
    {
        cat "$out.state"
        echo "trace $(sha256sum <"$out.csv" | cut -d' ' -f1)"
    } >"$out.hash"
    check_player_folder "$label"
    if ! diff -u "${demo%.zdm}.hash" "$out.hash" >&2; then
        fail "$label: the replay did not end as the recording did (after a change meant to alter the game's course: scripts/regenerate-golden.sh --rerecord-demos)"
        return 1
    fi
}
