# SPDX-License-Identifier: MIT
# Shared by the cd_*.sh end-to-end checks (sourced, not run on its own): test
# discs whose tracks are tones of different pitch, a headless game that
# plays them with its CD log (--cd-log) and its recording (--audio-out), and
# checks of what was heard when.
#
#   source cd_lib.bash "$0" "$@"     (the script's own name, then its arguments)

source "$(dirname "${BASH_SOURCE[0]}")/game_lib.bash" "$@"
build_dir="${4:-.}"
maketestdisc="$build_dir/tools/maketestdisc/maketestdisc"
[[ -x "$maketestdisc" ]] || { echo "$name: FAIL: no maketestdisc at '$maketestdisc'" >&2; exit 1; }

# make_disc cue|folder: writes the disc; sets $disc (for --cd) and $toc (its
# table of contents, lines "track N address A tone F", F 0 for data).
make_disc() {
    local dir="$work/disc-$1"
    mkdir -p "$dir"
    toc="$work/toc-$1"
    "$maketestdisc" "$1" "$dir" >"$toc" || { fail "maketestdisc $1 failed"; finish; }
    disc="$dir"
    [[ "$1" == cue ]] && disc="$dir/disc.cue"
    return 0
}

# To the new-game screen (Esc at the start prompt), P once, then N: the
# start-up track, one more track on P, and the farewell.
keys_p_then_n='wait 5000
tap Esc
wait 1500
tap P
wait 2500
tap N
wait 4000'

# play_cd SEED [options...]: the keys above with the disc in the drive.
play_cd() {
    local seed="$1"
    shift
    play "$seed" "$keys_p_then_n" --cd "$disc" --cd-log "$run/cd.log" --audio-out "$run/cd.wav" "$@"
    expect_rc 0
}

# tone FROM LENGTH: what the recording holds then (a pitch in Hz, or "silence").
tone() { "$maketestdisc" tone "$run/cd.wav" "$1" "$2"; }

# The CD log's lines as "SECONDS WHAT", e.g. "3.000 Play 1950" or "9.727 Stop".
events() {
    awk '$3 == "Play" { printf "%.3f Play %s\n", $1 / 1000, $7 }
         $3 == "Stop" { printf "%.3f Stop\n", $1 / 1000 }' "$run/cd.log"
}

add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }

# expect_tone FROM LENGTH WANTED LABEL
expect_tone() {
    local got
    got="$(tone "$1" "$2")"
    [[ "$got" == "$3" ]] || fail "$run: $4: at $1 s heard '$got', expected '$3'"
}

# check_play SECONDS HSG-START: the chosen track's tone begins right there;
# a data track plays nothing, and the next track's tone follows it.
check_play() {
    local at="$1" address=$(($2 + 150)) line next
    line="$(awk -v a="$address" '$4 == a' "$toc")"
    [[ -n "$line" ]] || { fail "$run: play at $at s starts at address $address, where no track starts"; return; }
    read -r _ number _ _ _ hz <<<"$line"
    if [[ "$hz" == 0 ]]; then
        expect_tone "$(add "$at" 0.05)" 0.3 silence "data track $number"
        next="$(awk -v a="$address" '$4 > a { print $4; exit }' "$toc")"
        local later
        later="$(add "$at" "$(awk -v n="$next" -v a="$address" 'BEGIN { print (n - a) / 75 + 0.1 }')")"
        if awk -v l="$later" -v e="$last_stop" 'BEGIN { exit !(l + 0.4 < e) }'; then
            expect_tone "$later" 0.3 "$(awk -v a="$next" '$4 == a { print $6 }' "$toc")" "after data track $number"
        fi
    else
        expect_tone "$(add "$at" 0.02)" 0.4 "$hz" "track $number"
    fi
    # Just before the play, something else (or nothing) was heard.
    playing_hz="$hz"
}

# check_run STOPS-BEFORE-P: the start-up play, STOPS-BEFORE-P stop requests
# between it and the play on P, and the farewell's two stops ending the sound.
check_run() {
    local stops_wanted="$1"
    mapfile -t ev < <(events)
    local plays=() play_times=() stops_between=0 seen_play=0 i
    for i in "${ev[@]}"; do
        read -r t what start <<<"$i"
        if [[ "$what" == Play ]]; then
            plays+=("$start")
            play_times+=("$t")
            seen_play=$((seen_play + 1))
        elif [[ "$seen_play" == 1 ]]; then
            stops_between=$((stops_between + 1))
        fi
    done
    [[ "${#plays[@]}" == 2 ]] || { fail "$run: ${#plays[@]} plays in the CD log, expected 2"; return; }
    [[ "$stops_between" == "$stops_wanted" ]] ||
        fail "$run: $stops_between stop(s) before the play on P, expected $stops_wanted"
    local tail
    tail="$(tail -n 2 <<<"$(printf '%s\n' "${ev[@]}")" | awk '{ print $2 }' | tr '\n' ' ')"
    [[ "$tail" == "Stop Stop " ]] || fail "$run: the CD log does not end with the farewell's two stops"
    last_stop="$(tail -n 1 <<<"$(printf '%s\n' "${ev[@]}")" | awk '{ print $1 }')"
    expect_tone "$(add "${play_times[0]}" -0.3)" 0.25 silence "before the start-up play"
    check_play "${play_times[0]}" "${plays[0]}"
    check_play "${play_times[1]}" "${plays[1]}"
    # The music runs up to the farewell's stops, and the stops end it: the
    # recording goes on one second past the program, silent.
    if [[ "$playing_hz" != 0 ]]; then
        expect_tone "$(add "$last_stop" -0.3)" 0.25 "$playing_hz" "before the farewell"
    fi
    expect_tone "$(add "$last_stop" 0.01)" 0.9 silence "after the farewell's stops"
}
