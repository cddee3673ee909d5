#!/usr/bin/env bash
# Records the golden sessions: real play in the window under a virtual X display, driven
# with xdotool as a player would, each kept in tests/golden/ as NAME.rec with the frame
# hashes of its replay in NAME.hashes.gz. The test command replays every golden and checks
# each retrace against its hashes: a change to the game that alters play shows there as
# "diverges at retrace N". After a deliberate change, record them again:
#
#   scripts/record-golden.sh [BUILD_DIR] [NAME...]      play and record (about 4 minutes)
#   scripts/record-golden.sh --hashes-only [BUILD_DIR]  keep the recordings, write the
#                                                       hashes again (a change to the
#                                                       picture only, not to what a hand
#                                                       would do)
#
# NAME is one of
#   title-options  the title, the options screen with a change, QUIT
#   name-entry     a game at the default settings, fire and Esc, a name into the table
#   insect-wave    Difficulty Level 4 with Invincibility on, played through level 5's
#                  insect wave
# BUILD_DIR (default ./build) must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC.
# Needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
golden=$top/tests/golden
all_names="title-options name-entry insect-wave"

if [ "${1:-}" != --inside ]; then
    tag=record-golden
    . "$top/scripts/lib/outer.sh"
    hashes_only=0
    if [ "${1:-}" = --hashes-only ]; then
        hashes_only=1
        shift
    fi
    need_build "${1:-}"
    shift $(($# > 0 ? 1 : 0))
    names=${*:-$all_names}
    export SNARLWYRM_EXE=$build/snarlwyrm SNARLWYRM_HEADLESS_EXE=$build/snarlwyrm-headless
    export SNARLWYRM_PICTURE=$build/SNARL14.PIC
    need_files "$SNARLWYRM_EXE" "$SNARLWYRM_HEADLESS_EXE" "$SNARLWYRM_PICTURE"
    need_tools Xvfb xdotool import convert compare timeout gzip
    mkdir -p "$golden"
    status=0
    for name in $names; do
        case " $all_names " in *" $name "*) ;; *) echo "record-golden: no golden $name" >&2; exit 2 ;; esac
        run_inside 400 "$name" "$hashes_only" || { echo "record-golden: $name failed" >&2; status=1; }
    done
    exit $status
fi

work=$2 name=$3 hashes_only=$4
cd "$work" || exit 2
tag="record-golden $name"
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"

# ---- the hashes of a recording's replay ------------------------------------------------
# write_hashes REC: replays it twice in directories of their own, checks that both agree
# and that the replay follows the recording to its end, and keeps its hashes.
write_hashes() {
    local rec=$1 r
    for r in first second; do
        mkdir -p "$r"
        (cd "$r" && "$SNARLWYRM_HEADLESS_EXE" --replay "$rec" --overwrite \
            --frame-hashes hashes.txt > stdout.txt 2> stderr.txt)
        echo $? > "$r/status"
        [ ! -s "$r/stderr.txt" ] || fail "the replay of $name complained: $(cat "$r/stderr.txt")"
    done
    cmp -s first/hashes.txt second/hashes.txt || fail "two replays of $name differ"
    [ "$(cat first/status)" = "$(tail -1 "$rec" | sed -E 's/.*end ([0-9]+)$/\1/')" ] ||
        fail "the replay of $name ended with status $(cat first/status)"
    retraces=$(awk 'NR > 1 && !/^#/ { n = split($0, p, "*"); c += (n > 1 ? p[2] : 1) } END { print c }' first/hashes.txt)
    gzip -9n < first/hashes.txt > "$golden/$name.hashes.gz"
}

if [ "$hashes_only" = 1 ]; then
    write_hashes "$golden/$name.rec"
    note "hashes written again: $retraces retraces"
    exit 0
fi

start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
play_recorded session

# The shooter swept from side to side and up and down by relative motion, as a hand
# would, in the background until the file "stop" appears.
sweep() {
    (
        run() { for _ in $(seq "$1"); do printf 'mousemove_relative -- %s %s sleep 0.012 ' "$2" "$3"; done; }
        right=$(run 50 6 0) left=$(run 50 -6 0) up=$(run 8 1 -3) down=$(run 8 -1 3)
        while [ ! -e stop ]; do
            eval "x $right $up"
            eval "x $left $down"
        done
    ) &
    sweeper=$!
}
stop_sweep() {
    touch stop
    wait "$sweeper"
    rm -f stop
}
options() { # options KEY...: the options screen, the keys, its Exit
    click_at 40 188
    sleep 1
    for k in "$@"; do
        x key "$k"
        sleep 0.15
    done
    x key Return
    sleep 1
}
quit_from_title() {
    point_at 160 100
    sleep 0.3
    click_at 280 188
    game_ends 10 QUIT
}

# "Lvl:N" at the top right of the screen, as a mask of lit pixels (the level's colours
# differ), from the headless runner for the reference.
level_mask() { convert "$1" -crop 40x8+264+0 +repage -fill black -fuzz 1% -opaque black -fill white +opaque black "$2"; }
level_reference() { # level_reference N: the mask of "Lvl:N" as a game started there shows it
    mkdir -p ref && cp SNARL14.PIC ref/
    {
        echo "@500 move 40 188"; echo "+50 press left"; echo "+50 release left"
        for _ in $(seq $(($1 - 1))); do echo "+100 key right"; done
        echo "+100 key down"; echo "+100 key down"; echo "+100 key down"; echo "+100 key down"
        echo "+100 key enter"; echo "+500 move 120 188"; echo "+50 press left"; echo "+50 release left"
        echo "+1500 shot level.png"; echo "+100 key esc"
    } > ref/script.txt
    (cd ref && "$SNARLWYRM_HEADLESS_EXE" --script script.txt --max-seconds 30 -- -notest > /dev/null 2>&1)
    [ -s ref/level.png ] || fail "the headless runner made no reference for level $1"
    level_mask ref/level.png "level$1.png"
}

case $name in
title-options)
    point_at 160 100
    sleep 0.5
    point_at 60 150
    sleep 0.5
    options Right Right Down Down Down Left Left Down # Difficulty Level 3, Men 6
    quit_from_title
    ;;
name-entry)
    click_at 120 188 # PLAY
    sleep 1.5
    x mousedown 1
    sweep
    sleep 15
    stop_sweep
    x mouseup 1
    x key Escape
    sleep 1
    x key space
    sleep 1
    x type --delay 80 GLD
    x key Return
    sleep 0.3
    x key Return
    sleep 0.7
    x key Escape
    sleep 1
    quit_from_title
    [ "$(head -c 3 snarl.dat)" = GLD ] || fail "the name did not go into the table"
    ;;
insect-wave)
    level_reference 5
    options Right Right Right Down Right Down Down Down # Difficulty Level 4, Invincibility ON
    click_at 120 188 # PLAY
    sleep 1.5
    x mousedown 1
    sweep
    deadline=$(($(date +%s) + 240))
    until shot now && level_mask now.png now-mask.png && [ "$(differing now-mask.png level5.png)" -eq 0 ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "level 5 was not reached within 240 s (now.png)"
        sleep 1
    done
    note "level 5 reached: the insect wave"
    sleep 55 # the wave's 45 s, and the chain of level 5 after it
    stop_sweep
    x mouseup 1
    x key Escape
    sleep 1
    x key space
    sleep 1.5
    quit_from_title
    ;;
esac
note "recorded: $(wc -c < session.rec) bytes"
cp session.rec "$golden/$name.rec"
write_hashes "$golden/$name.rec"
seconds=$(awk -v n="$retraces" 'BEGIN { printf "%.1f", n / 70.086 }')
note "kept: $(wc -c < "$golden/$name.rec") bytes of recording and $(wc -c < "$golden/$name.hashes.gz") of hashes for $seconds s ($retraces retraces)"
if [ "$name" = insect-wave ]; then
    # Level 5 had come at least 50 s before the end: its wave of 45 s is behind.
    at=$((retraces - 50 * 70))
    (cd first && "$SNARLWYRM_HEADLESS_EXE" --replay "$golden/$name.rec" --overwrite \
        --text-at "$at" level.txt > /dev/null 2>&1)
    grep -q 'Lvl:5' first/level.txt || fail "50 s before the end the game was not at level 5: $(head -1 first/level.txt)"
fi
note "passed"
