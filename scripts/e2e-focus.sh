#!/usr/bin/env bash
# The game waits while the player is away: in the real window under a virtual X display,
# play is started, the focus is given to a second window for 10 s and then back. While
# away the machine stands still: the picture (reserve men and score with it) does not
# change, the tick count moves by less than a frame's worth, and the speaker is silent.
# Back in the window the machine still waits for the click that takes the mouse back;
# after it play goes on from the same tick, without a burst of catch-up ticks.
#
# usage: scripts/e2e-focus.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, minimal_window (the second window) and SNARL14.PIC;
# SNARLWYRM_EXE, SNARLWYRM_SECOND_WINDOW and SNARLWYRM_PICTURE name them elsewhere. Needs
# Xvfb, xdotool and ImageMagick (scripts/install-deps.sh). The scratch directory is kept,
# with its screenshots, when a check fails.
set -uo pipefail

tag=e2e-focus
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    export SNARLWYRM_EXE=${SNARLWYRM_EXE:-$build/snarlwyrm}
    export SNARLWYRM_PICTURE=${SNARLWYRM_PICTURE:-$build/SNARL14.PIC}
    need_files "$SNARLWYRM_EXE" "$SNARLWYRM_PICTURE"
    need_second_window
    need_tools Xvfb xdotool import convert compare timeout od
    run_inside 120
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server

cp "$SNARLWYRM_PICTURE" SNARL14.PIC
# The disk driver writes the sound as the card would play it, in real time: 48000 floats
# a second.
SNARLWYRM_STATS=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw \
    "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
game_pid=$!
find_window

marks=0
# mark: a line of the game's figures; sets ticks, away and audio_bytes (what the sound
# card had taken by then).
mark() {
    kill -USR1 "$game_pid"
    marks=$((marks + 1))
    for _ in $(seq 300); do
        [ "$(grep -c '^snarlwyrm mark:' game.err)" -ge $marks ] && break
        sleep 0.01
    done
    local line
    line=$(grep '^snarlwyrm mark:' game.err | sed -n "${marks}p")
    [ -n "$line" ] || fail "the game printed no mark"
    ticks=$(sed -E 's/.* ticks=([0-9]+) .*/\1/' <<< "$line")
    away=$(sed -E 's/.* away=([0-9]+).*/\1/' <<< "$line")
    audio_bytes=$(stat -c %s audio.raw 2> /dev/null || echo 0)
}
# nonzero_floats FROM TO: how many of the sound's samples between two byte offsets are
# not silence.
nonzero_floats() {
    local from=$(($1 / 4 * 4)) to=$(($2 / 4 * 4))
    [ "$to" -gt "$from" ] || { echo 0; return; }
    od -An -v -tx4 -j "$from" -N $((to - from)) audio.raw | tr -s ' ' '\n' | grep -vc '^0*$\|^$'
}
# The men in reserve at the top of the screen: slots of 8 pixels from column 88 that show
# the shooter's colour.
reserve_men() {
    local n=0 k
    for k in 0 1 2 3 4 5 6 7; do
        [ "$(colour_count "$1" "8x8+$((88 + 8 * k))+0" "$man")" -gt 0 ] && n=$((n + 1))
    done
    echo $n
}

sleep 1
click_at 120 188 # PLAY
sleep 2
x mousemove_relative -- -30 0
sleep 0.5
shot playing
man=$(colour_at playing.png 88 5)
mark
[ "$away" -eq 0 ] || fail "the game stands still in play with the window focused"
sounding_from=$audio_bytes

# ---- away ----------------------------------------------------------------------------
focus_second_window 60
sleep 1
mark
[ "$away" -eq 1 ] || fail "the game does not know it has lost the focus"
ticks_left=$ticks away_from=$audio_bytes
shot away0
[ "$(nonzero_floats "$sounding_from" "$away_from")" -gt 0 ] ||
    fail "the speaker was silent in play before going away: no sound to compare with"
sleep 10
mark
ticks_back=$ticks away_to=$audio_bytes
shot away1
[ "$(differing away0.png away1.png)" -eq 0 ] ||
    fail "the picture changed while the window had no focus (away0.png, away1.png)"
men_before=$(reserve_men away0.png) men_after=$(reserve_men away1.png)
[ $((ticks_back - ticks_left)) -lt 7 ] ||
    fail "the machine ran while away: $((ticks_back - ticks_left)) ticks in 10 s"
# The speaker fades out and the sound card's filter settles within a second or so.
settled=$((away_from + 2 * 192000))
loud=$(nonzero_floats "$settled" "$away_to")
[ "$loud" -eq 0 ] || fail "the speaker was not silent while away: $loud samples of sound"
note "10 s away: ticks $ticks_left before and $ticks_back after ($((ticks_back - ticks_left))), $men_before men in reserve before and $men_after after, the picture unchanged, the speaker silent"

# ---- back ----------------------------------------------------------------------------
x windowfocus --sync "$win"
sleep 1
mark
[ $((ticks - ticks_back)) -lt 7 ] ||
    fail "back in the window the game ran on before the click that gives it the mouse"
ticks_before_click=$ticks
point_at 160 170
x click 1 # takes the mouse back
sleep 1
mark
ticks_after_click=$ticks
ran=$((ticks - ticks_before_click))
[ "$away" -eq 0 ] || fail "the game still stands still after the click"
# About a second of play, not a burst of the 5000 ticks spent away.
[ "$ran" -gt 300 ] && [ "$ran" -lt 800 ] ||
    fail "after the click the game ran $ran ticks in about a second"
shot after
[ "$(differing away1.png after.png)" -gt 0 ] || fail "the game did not go on after the click"
sleep 1
mark
[ "$(nonzero_floats "$away_to" "$audio_bytes")" -gt 0 ] || fail "the sound did not come back"
note "back: ticks $ticks_before_click before the click, $ticks_after_click a second after it ($ran); the sound came back"

# ---- away again, and back with a press ----------------------------------------------
# The press that comes with the focus (a window manager's click to focus, a player quick
# to click) takes the mouse back, although SDL would drop a press that follows the focus
# within a few milliseconds; and with no window manager to give the focus, a press in the
# window takes it. The game goes on while the button is held and after.
back_by_press() { # back_by_press HOW: "focus" (the focus, then a press at once) or "press"
    x windowfocus --sync "$other"
    sleep 1
    mark
    [ "$away" -eq 1 ] || fail "the game does not know it has lost the focus again"
    local ticks_left=$ticks held_ran
    shot "away-$1"
    point_at 160 170
    if [ "$1" = focus ]; then
        x windowfocus --sync "$win" mousedown 1 # one client: the press within a millisecond
    else
        x mousedown 1
    fi
    sleep 1.5
    mark
    [ "$away" -eq 0 ] ||
        fail "back by $1: the press did not take the mouse back; the game still stands still 1.5 s later"
    held_ran=$((ticks - ticks_left))
    x mouseup 1
    sleep 0.5
    mark
    [ "$away" -eq 0 ] || fail "back by $1: the game stands still again after the release"
    [ "$held_ran" -gt 400 ] && [ "$ticks" -gt $((ticks_left + held_ran)) ] ||
        fail "back by $1: the game ran $held_ran ticks while the button was held and $((ticks - ticks_left - held_ran)) after"
    [ "$(x getwindowfocus 2> /dev/null)" = "$win" ] || fail "back by $1: the keyboard's focus is elsewhere"
    shot "after-$1"
    [ "$(differing "away-$1.png" "after-$1.png")" -gt 0 ] ||
        fail "back by $1: the picture did not move (away-$1.png, after-$1.png)"
    note "back by $1: $held_ran ticks while the button was held, $((ticks - ticks_left - held_ran)) in the half second after"
}
back_by_press focus
back_by_press press
kill -TERM "$second_pid" 2> /dev/null
x key Escape
sleep 0.5
x key space
sleep 0.5
x key Escape
exited_in 10 || fail "the game did not end"
note "passed"
