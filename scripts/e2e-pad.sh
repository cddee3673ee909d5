#!/usr/bin/env bash
# A whole session played with a gamepad alone, in the real window under a virtual X
# display: SDL's own game-controller path, fed by a virtual controller that SDL supplies
# (SNARLWYRM_VIRTUAL_PAD). The D-pad and A on the title, the stick steering, A and the
# right trigger firing, Start pausing and resuming (a stick pushed during the pause waits
# for the middle before it steers), the pad pulled out and plugged in again, Back ending
# the game, a button for the key after it, the name spelt with Up, Down, Left and Right,
# A for the name and the date, a button leaving the table, QUIT.
# The session is recorded and replayed headless: the same status, output, "snarl.dat"
# and the same screen at every retrace.
#
# usage: scripts/e2e-pad.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb and xdotool
# (scripts/install-deps.sh). The scratch directory is kept when a check fails.
set -uo pipefail

tag=e2e-pad
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool timeout cmp
    run_inside 150
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server

# tap BUTTON [MS]: pressed, and let go 120 ms later; the next line MS after that.
tap() { printf '+%s press %s\n+120 release %s\n' "${2:-250}" "$1" "$1"; }
{
    echo '@1500 attach'
    tap right 800 # from the middle of the sky to the button below it: SCORES
    tap left      # PLAY
    tap a         # clicks it
    echo '+1500 axis leftx 1'
    echo '+700 axis leftx 0.5'
    echo '+700 axis leftx -1'
    echo '+500 axis leftx 0'
    echo '+100 axis lefty -1'
    echo '+300 axis lefty 0.1' # inside the dead zone: no motion
    # A held for 2.5 s while the stick sweeps the shooter along the field and back: the
    # field is new every game, and one column alone may hold nothing that scores.
    echo '+200 press a'
    echo '+100 axis leftx 1'
    echo '+600 axis leftx -1'
    echo '+900 axis leftx 1'
    echo '+600 axis leftx 0'
    echo '+300 release a'
    tap right 100 # the D-pad steers too
    echo '+100 axis triggerright 1'
    echo '+1500 axis triggerright 0'
    tap start 300  # pause
    echo '+700 axis leftx 1' # pushed while paused: once play goes on it waits for the middle
    tap start 800  # and on (play goes on 0.3 s after the press)
    echo '+400 axis leftx 0' # back in the middle
    echo '+100 axis leftx 1' # and pushed again: it steers
    echo '+600 detach' # pulled out with the stick held: the steering stops
    echo '+1000 attach'
    tap back 500  # Esc: the game ends
    tap x 1000    # the key the game waits for
    tap up 1500   # the name: A
    tap up        # B
    tap up        # C
    tap right     # the second letter
    tap up        # A
    tap right     # the third
    tap down      # from a blank, down to Z
    tap left      # back to the second letter, left as it is
    tap a 400     # the name
    tap a 600     # the date as proposed
    tap b 800     # the table waits for Esc: any button
    tap right 1200 # from the middle of the sky: SCORES
    tap right     # QUIT
    tap right     # and no further
    tap a 300
} > pad.txt

cp "$SNARLWYRM_PICTURE" SNARL14.PIC
SNARLWYRM_VIRTUAL_PAD=pad.txt SNARLWYRM_RECORD=session.rec \
    SNARLWYRM_FRAME_HASHES=window-hashes.txt SDL_AUDIODRIVER=dummy \
    "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
game_pid=$!
find_window
note "the pad's script: $(wc -l < pad.txt) lines, $(tail -1 pad.txt | tr -d +) at the end"
game_ends 90 "the pad's session (it ends with QUIT)"
grep -q "^snarlwyrm:" game.err && fail "the game complained: $(cat game.err)"
[ "$(head -c 3 snarl.dat)" = "CAZ" ] ||
    fail "the name spelt with the pad is \"$(head -c 3 snarl.dat)\", not CAZ"
score=$(od -An -tu4 -j80 -N4 snarl.dat | tr -d ' ')
[ "$score" -gt 0 ] || fail "nothing was scored with A and the trigger"
[ "$(grep -c 'press right' session.rec)" -ge 2 ] || fail "Start did not pause and resume"
grep -qE 'key (left|right|up|down)$' session.rec && fail "a direction reached the key buffer"
motion=$(grep -c ' m ' session.rec)
[ "$motion" -gt 0 ] || fail "the stick did not steer"
# From the resume to Esc: the stick pushed during the pause did nothing for the 0.2 s it
# stayed pushed once play went on, then came back and was pushed again for 0.6 s before
# the pad was pulled out, and 1.5 s after: 250-odd mickeys, not 340 (a stick held through
# the pause steering on) nor 900 (a steering that went on after the pad was gone).
after_resume=$(recorded_mickeys session.rec 'release right' ' key esc$')
after_resume=${after_resume% *}
[ "$after_resume" -gt 180 ] && [ "$after_resume" -lt 300 ] ||
    fail "from the resume to Esc the stick moved $after_resume mickeys: a stick held through the pause steered, or one pushed again or pulled out was not followed"
note "played with the pad alone: CAZ in the table with $score points, $motion lines of motion, paused and resumed, $after_resume mickeys before the pad was pulled out"

mkdir replay
(cd replay && "$SNARLWYRM_HEADLESS_EXE" --replay ../session.rec --frame-hashes hashes.txt \
    > stdout.txt 2> stderr.txt)
status=$?
[ $status -eq 0 ] || fail "the replay ended with status $status: $(cat replay/stderr.txt)"
cmp -s replay/snarl.dat snarl.dat || fail "the replay's snarl.dat differs from the window's"
cmp -s replay/stdout.txt game.out || fail "the replay's standard output differs"
cmp -s replay/hashes.txt window-hashes.txt ||
    fail "the replay's screens part from the window's: $(cmp replay/hashes.txt window-hashes.txt)"
note "replayed headless exactly: status, output, snarl.dat and $(wc -l < replay/hashes.txt) lines of frame hashes"
note "passed"
