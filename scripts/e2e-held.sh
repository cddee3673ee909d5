#!/usr/bin/env bash
# Keys and buttons held from one screen into the next, in the real window under a virtual
# X display: fire and an arrow held through the loss of the last man (the wait for a key
# still waits, nothing reaches the key buffer), an arrow held through a pause (no key in
# the buffer, the Esc pressed just after going on ends the game), an arrow held at the
# pause's click (no motion from the click on, nor after going on), and a gamepad's Start
# ending a pause (no Enter with it) and its D-pad and stick ending the wait for a key.
# The sessions, recorded, replay headless to the same end.
#
# usage: scripts/e2e-held.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool and
# ImageMagick (scripts/install-deps.sh). The scratch directory is kept when a check fails.
set -uo pipefail

tag=e2e-held
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert compare timeout cmp awk
    run_inside 240
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC

# start_game NAME [VAR=VALUE...]: the game on a table of its own, recording to NAME.rec.
start_game() {
    rm -f snarl.dat
    play_recorded "$@"
}
# end_game NAME: back to the title (past the table, where the game scored: a click of
# the right button fires too), QUIT by the keys; the session replays headless to the same
# status, output and snarl.dat.
end_game() {
    sleep 0.5
    quit_by_keys
    replays_alike "$1"
}
# wait_ended: the wait for a key is over within 3 s (the title, or the table's name).
wait_ended() {
    local deadline=$(($(date +%s) + 3))
    while :; do
        title=$(x getwindowname "$win" 2> /dev/null)
        [ "$title" != "Snarlwyrm - Press a key" ] && return 0
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
# since NAME MARK: the lines of NAME.rec after line MARK.
since() { tail -n +"$(($2 + 1))" "$1.rec"; }
lines() { wc -l < "$1.rec"; }
# from_first NAME MARK PATTERN: those lines from the first that PATTERN matches on.
from_first() { since "$1" "$2" | awk -v p="$3" '$0 ~ p { on = 1 } on'; }
click_right() {
    x mousedown 3
    sleep 0.1
    x mouseup 3
}

# ---- fire and an arrow held through the loss of the last man --------------------------
start_game last-man
# The options by the keys: Difficulty Level 500 (Left from 1) and Men 1 (seven Lefts from
# 8), so that the first man lost ends the game, and soon; then PLAY.
x key --delay 120 Left Left Return
sleep 1
x key --delay 120 Left Down Down Down Left Left Left Left Left Left Left Down Return
sleep 1
x key --delay 120 Right Left Return
sleep 1
grep -q 'press left' last-man.rec || fail "Enter on PLAY did not start a game"
mark=$(lines last-man)
x keydown space
x keydown Right
title_within 60 "Snarlwyrm - Press a key" ||
    fail "the last man was not lost within 60 s with fire held (the title says \"$title\")"
sleep 1.5 # held on: the keyboard repeats them all the while
title_within 0 "Snarlwyrm - Press a key" ||
    fail "Space and Right held through the last man ended the wait for a key (\"$title\")"
keys=$(since last-man "$mark" | grep -cE '(^|[ :])key ')
[ "$keys" -eq 0 ] || fail "Space and Right held through the last man put $keys keys into the buffer"
x keyup Right
x keyup space
sleep 0.3
title_within 0 "Snarlwyrm - Press a key" || fail "letting go of Space ended the wait (\"$title\")"
x key x
wait_ended || fail "a new key did not end the wait"
note "Space and Right held through the last man and 1.5 s on: still \"press a key\", no key in the buffer; x ended the wait"
end_game last-man

# ---- an arrow held through a pause, then Esc just after going on -----------------------
start_game pause-held
x key --delay 120 Left Return # PLAY, from the middle of the sky
sleep 1
x keydown Right
sleep 0.3
mark=$(lines pause-held)
click_right
title_within 2 "Snarlwyrm - Paused: click the right button (or P)" || fail "the right button did not pause (\"$title\")"
sleep 1.5 # Right still held
x keyup Right
click_right
sleep 0.1 # play goes on 0.3 s after the click: Esc waits in the buffer till then
x key Escape
title_within 3 "Snarlwyrm - Press a key" ||
    fail "the Esc pressed just after going on did not end the game (\"$title\")"
keys=$(since pause-held "$mark" | grep -cE '(^|[ :])key (right|left|up|down)$')
[ "$keys" -eq 0 ] || fail "Right held through a pause put $keys keys into the buffer"
note "Right held through a 1.5 s pause: no key in the buffer; the Esc just after going on ended the game"
x key x
sleep 0.5
end_game pause-held

# ---- an arrow held at the pause's click, and on after going on -------------------------
start_game pause-click
x key --delay 120 Left Return
sleep 1
x keydown Right
sleep 0.4
mark=$(lines pause-click)
click_right
title_within 2 "Snarlwyrm - Paused: click the right button (or P)" || fail "the right button did not pause (\"$title\")"
sleep 0.5
click_right
sleep 1.3 # play goes on 0.3 s after the click; Right held for 1 s of it
x keyup Right
sleep 0.2
x key Escape
title_within 3 "Snarlwyrm - Press a key" || fail "Esc did not end the game (\"$title\")"
from_first pause-click "$mark" 'press right' > from-click.rec
moved=$(recorded_mickeys from-click.rec '' ' key esc$')
[ "$moved" = "0 0" ] ||
    fail "Right held at the pause's click moved $moved mickeys from the click on (through the pause and after it)"
x key Right
wait_ended || fail "a fresh Right did not end the wait for a key"
note "Right held at the pause's click and 1 s after going on: $moved mickeys from the click on"
end_game pause-click

# ---- the pad: Start ends a pause with no Enter; the D-pad and the stick end the wait ---
# tap BUTTON [MS]: pressed, and let go 120 ms later; the next line MS after that.
tap() { printf '+%s press %s\n+120 release %s\n' "${2:-250}" "$1" "$1"; }
# after_esc NAME: the keys that reached the game after its Esc.
after_esc() { awk '/ key esc$/ { on = 1; next } on' "$1.rec" | grep -oE 'key [a-z0-9#]+$' | tr '\n' ' '; }
{
    echo '@1500 attach'
    tap left 800   # from the middle of the sky: PLAY
    tap a          # clicks it
    tap start 1500 # pause
    tap start 800  # and on
    tap back 800   # Esc: the game ends
    tap right 1000 # the D-pad: the key the game waits for
} > pad.txt
start_game pad-dpad SNARLWYRM_VIRTUAL_PAD=pad.txt
sleep 6.5
keys=$(awk '/press right/ { n++ } n >= 2' pad-dpad.rec | awk '/ key esc$/ { exit } 1' | grep -c 'key ')
[ "$keys" -eq 0 ] || fail "Start ending the pause put $keys keys into the buffer"
[ "$(grep -c 'press right' pad-dpad.rec)" -eq 2 ] || fail "Start did not pause and go on"
[ "$(after_esc pad-dpad)" = "key enter " ] || fail "the D-pad did not end the wait for a key: $(after_esc pad-dpad)"
wait_ended || fail "the wait for a key goes on after the D-pad"
note "the pad: Start ended the pause with no key; the D-pad ended the wait for a key"
end_game pad-dpad
{
    echo '@1500 attach'
    tap left 800 # PLAY
    tap a
    tap back 1500             # Esc
    echo '+1000 axis lefty 1' # a push of the stick: the key it waits for
    echo '+300 axis lefty 0'
} > pad.txt
start_game pad-stick SNARLWYRM_VIRTUAL_PAD=pad.txt
sleep 5.5
[ "$(after_esc pad-stick)" = "key enter " ] || fail "the stick did not end the wait for a key: $(after_esc pad-stick)"
wait_ended || fail "the wait for a key goes on after the stick's push"
note "a push of the stick ended the wait for a key"
end_game pad-stick
note "passed"
