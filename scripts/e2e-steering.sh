#!/usr/bin/env bash
# The keys in play as a player of today uses them, in the real window under a virtual X
# display, measured from the session's recording: P pausing and going on (no key in the
# buffer), a diagonal of two arrows as fast as a straight push, a tap of an arrow moving
# the shooter's target a pixel or two, a hold at the top speed; and an arrow held on the
# options repeating as a PC's keyboard does. The session replays headless to the same end.
#
# usage: scripts/e2e-steering.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb and xdotool
# (scripts/install-deps.sh). The scratch directory is kept when a check fails.
set -uo pipefail

tag=e2e-steering
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool timeout cmp awk
    run_inside 150
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
play_recorded session

# hold SECONDS KEY...: the keys down together for that long (xdotool's own start-up is
# less than a hundredth of a second).
hold() {
    local seconds=$1
    shift
    local k
    for k; do x keydown "$k"; done
    sleep "$seconds"
    for k; do x keyup "$k"; done
    sleep 0.3
}

# ---- the options: an arrow held repeats ------------------------------------------------
x key --delay 120 Left Left Return # OPTIONS
sleep 1
x key 5 # a mark in the recording: a key the options take and leave
hold 1.5 Right # Difficulty Level: 1, then a repeat at 0.4 s and ten a second after
x key 6
sleep 0.3
# Exit (the game is played at the level the repeats left).
x key --delay 120 Up Return
sleep 1
x key --delay 120 Right Left Return # PLAY
sleep 1
grep -q 'press left' session.rec || fail "Enter on PLAY did not start a game"

# ---- P pauses and goes on; it is no key ------------------------------------------------
x key p
title_is "Snarlwyrm - Paused: click the right button (or P)" || fail "P did not pause (\"$title\")"
sleep 0.5
x key p
title_is Snarlwyrm || fail "P again did not go on (\"$title\")"
x key Pause
title_is "Snarlwyrm - Paused: click the right button (or P)" || fail "Pause did not pause (\"$title\")"
sleep 0.3
x key Pause
title_is Snarlwyrm || fail "Pause again did not go on (\"$title\")"
grep -qE 'key (p|P|#112|#80)$' session.rec && fail "P reached the key buffer"
[ "$(grep -c 'press right' session.rec)" -eq 4 ] || fail "P and Pause were not four clicks of the right button"
note "P and Pause paused and went on as the right button does, with no key in the buffer"

# ---- straight, diagonal, taps, holds ---------------------------------------------------
# Each between two marks, digits typed into the key buffer, which the game reads and
# leaves (the recording is measured once it is complete).
x key 1
hold 1.0 Left
x key 2
hold 1.0 Right Up
x key 3
# Each tap one xdotool, its key held 40 ms by xdotool's own sleep: a keyup from a second
# xdotool came as late as that one's start on a loaded host (a tap of 50 ms held 80 ms
# moved as a hold).
for _ in $(seq 10); do
    x keydown --delay 0 Left sleep 0.04 keyup --delay 0 Left
    sleep 0.15
done
sleep 0.2
x key 4
x key Escape
sleep 0.5
x key x
sleep 1
quit_by_keys
replays_alike session

repeats=$(awk '/ key 5$/ { on = 1 } / key 6$/ { on = 0 } on && / key right$/ { n++ } END { print n + 0 }' session.rec)
[ "$repeats" -ge 9 ] && [ "$repeats" -le 15 ] ||
    fail "Right held 1.5 s on the options gave $repeats keys, not about 12"
note "Right held 1.5 s on the options: $repeats keys (the press, then from 0.4 s ten a second)"
read -r sx sy <<< "$(recorded_mickeys session.rec ' key 1$' ' key 2$')"
read -r dx dy <<< "$(recorded_mickeys session.rec ' key 2$' ' key 3$')"
read -r tx ty <<< "$(recorded_mickeys session.rec ' key 3$' ' key 4$')"
straight=$(awk -v x="$sx" -v y="$sy" 'BEGIN { printf "%.0f", sqrt(x * x + y * y) }')
diagonal=$(awk -v x="$dx" -v y="$dy" 'BEGIN { printf "%.0f", sqrt(x * x + y * y) }')
ratio=$(awk -v d="$diagonal" -v s="$straight" 'BEGIN { printf "%.2f", s ? d / s : 0 }')
[ "$straight" -ge 300 ] && [ "$straight" -le 460 ] ||
    fail "Left held for a second moved the target $sx $sy mickeys, not about 390"
awk -v r="$ratio" 'BEGIN { exit !(r >= 0.9 && r <= 1.1) }' ||
    fail "Right and Up held for a second went $dx $dy mickeys ($diagonal), $ratio of the straight push's $straight"
note "held a second: straight $sx $sy ($straight), diagonal $dx $dy ($diagonal): $ratio"
[ "$tx" -le -10 ] && [ "$tx" -ge -35 ] && [ "$ty" -eq 0 ] ||
    fail "ten taps of Left moved the target $tx $ty mickeys, not one to three pixels each"
note "ten taps of Left (40 ms each): $tx mickeys"
note "passed"
