#!/usr/bin/env bash
# A save of the high-score table that waits for another program's lock, under a virtual
# X display: while the save waits, the window keeps answering (`]` changes its title at
# once); when the lock is held too long, the save gives up, says so on the terminal and
# under the table ("The table could not be saved.", as the headless runner shows it for a
# save that fails), and the table on disk stays as it was.
#
# usage: scripts/e2e-save.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool,
# ImageMagick and flock (scripts/install-deps.sh). The scratch directory is kept when a
# check fails.
set -uo pipefail

tag=e2e-save
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert compare timeout flock
    run_inside 150
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC

# The headless runner's table after a save that failed (a read-only table): its last rows.
mkdir headless
cp SNARL14.PIC headless/
echo '@1000 quit' > headless/first.txt
(cd headless && "$SNARLWYRM_HEADLESS_EXE" --script first.txt --max-seconds 60 -- -notest \
    > stdout.txt 2> stderr.txt)
[ -s headless/snarl.dat ] || fail "the headless runner made no table: $(cat headless/stderr.txt)"
chmod 444 headless/snarl.dat
cat > headless/session.txt << 'SCRIPT'
@1000 move 120 190
+50 press left
+50 release left
+2000 press left
+3000 release left
+500 key esc
+2000 key x
+1000 type NEW
+100 key enter
+100 key enter
+500 shot notsaved.png
+500 key esc
+500 quit
SCRIPT
(cd headless && "$SNARLWYRM_HEADLESS_EXE" --script session.txt --max-seconds 60 -- -notest \
    > stdout.txt 2> stderr.txt)
grep -qF 'Error: Unable to save data file "snarl.dat": Read-only file.' headless/stderr.txt ||
    fail "the headless reference did not fail its save: $(cat headless/stderr.txt)"

SDL_AUDIODRIVER=dummy "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
game_pid=$!
find_window
sleep 1 # the title
cp snarl.dat table-before.dat
click_at 120 188
sleep 1
fire_until_scored
ended_by_esc
title_is "Snarlwyrm - Press a key" || fail "at the game's end the window is titled \"$title\""
x key space
title_is "Snarlwyrm - Type your initials, then Enter; Enter again for the date" ||
    fail "at the name the window is titled \"$title\""
x type --delay 60 NEW
x key Return
title_is "Snarlwyrm - Enter keeps the date, or type another and Enter" ||
    fail "at the date the window is titled \"$title\""
note "a game played to the name entry"

# Another program holds the table's lock for longer than a save waits (10 s).
flock -x snarl.dat sleep 13 &
holder=$!
sleep 0.3
x key Return # the date: the save begins, and waits
sleep 1
x key bracketright
title_is "Snarlwyrm - Mouse speed 3.5  ([ slower, ] faster)" ||
    fail "while the save waited for the lock the window did not answer: its title is \"$title\""
kill -0 "$holder" 2> /dev/null || fail "the other program let go too early for the check"
grep -q 'Unable' game.err && fail "the save gave up at once: $(cat game.err)"
note "while the save waited for the other program's lock, ] changed the title at once"

deadline=$(($(date +%s) + 15))
until grep -qF 'Error: Unable to open data file "snarl.dat": Held by another program for too long.' game.err; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the save did not give up and say so: $(cat game.err)"
    sleep 0.1
done
deadline=$(($(date +%s) + 5))
until shot saved 640x400 && text_like saved.png headless/notsaved.png 640x32+0+368; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "the table does not say it could not be saved (saved.png, headless/notsaved.png)"
    sleep 0.1
done
cmp -s snarl.dat table-before.dat || fail "the table on disk changed"
note "after 10 s the save gave up: said on the terminal and under the table, the table kept"

kill "$holder" 2> /dev/null
wait "$holder" 2> /dev/null
x key Escape
sleep 1
quit_by_keys
note "passed"
