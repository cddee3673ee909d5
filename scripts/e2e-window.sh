#!/usr/bin/env bash
# Plays the SDL build in a real window under a virtual X display, as a player would:
# the title appears, a click on PLAY starts a game, the mouse steers the shooter, a held
# button fires and scores, Esc ends the game, a name goes into the high-score table, and
# a click on QUIT closes the window with the closing notice and exit status 0. On the
# way: F12 saves the screen (never over a file already there), Alt+Enter and back leaves
# the window as it was, and the title that comes back after the table has the system
# pointer where the game draws its own. A second, short run under a pseudo-terminal
# checks what the program leaves on a terminal.
# Screenshots of the window are checked against what the headless runner shows for the
# same input at the same places.
#
# usage: scripts/e2e-window.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool
# and ImageMagick (scripts/install-deps.sh installs them). Everything is done in a
# scratch directory; it is kept, with the screenshots, when a check fails.
set -uo pipefail

tag=e2e-window
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert compare identify timeout script
    run_inside 120
    exit
fi

# ---- the run ------------------------------------------------------------------------
cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server

# ---- what the headless runner shows for the same session -----------------------------
# Pointer in the middle of the sky, the PLAY zone clicked, a few seconds of fire from
# the start place, Esc, a key, a name, the QUIT zone.
player_name=BOT
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
reference_game headless "$player_name"

# ---- the window ----------------------------------------------------------------------
# A file of the player's own where the first screenshot would go.
echo "the player's own" > snarlwyrm-0001.png
SDL_AUDIODRIVER=dummy "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
game_pid=$!

find_window
note "window ${win_w}x$win_h at $win_x,$win_y; picture ${pic_w}x$pic_h at $pic_x,$pic_y"

# ---- 1. the title --------------------------------------------------------------------
title_shown 10
note "title shown as the headless runner shows it"

# ---- F12 -----------------------------------------------------------------------------
# The screen as the player sees it, pointer included: the headless runner's shot of the
# same screen, pixel for pixel, in the next free number.
x key F12
deadline=$(($(date +%s) + 5))
until [ -s snarlwyrm-0002.png ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "F12 wrote no snarlwyrm-0002.png ($(ls))"
    sleep 0.05
done
sleep 0.2 # written in one go, but let it be closed
[ "$(cat snarlwyrm-0001.png)" = "the player's own" ] || fail "F12 wrote over snarlwyrm-0001.png"
# The message names the whole path: the installed game runs in a directory of its own.
grep -qxF "snarlwyrm: screenshot saved as $PWD/snarlwyrm-0002.png" game.err ||
    fail "F12's message does not name $PWD/snarlwyrm-0002.png: $(grep screenshot game.err)"
[ "$(identify -format %wx%h snarlwyrm-0002.png)" = 320x200 ] ||
    fail "the F12 screenshot is not 320x200: $(identify snarlwyrm-0002.png)"
n=$(compare -metric AE snarlwyrm-0002.png headless/title.png null: 2>&1)
[ "$n" = 0 ] || fail "the F12 screenshot differs from the headless shot in $n pixels (snarlwyrm-0002.png, headless/title.png)"
note "F12 saved snarlwyrm-0002.png, the headless runner's picture exactly"

# ---- Alt+Enter and back --------------------------------------------------------------
# Without a window manager nobody gives the window its size back: the game must, and
# draw the picture for that size.
old_geometry="${win_w}x$win_h+$win_x+$win_y"
x key alt+Return
sleep 0.5
x key alt+Return
deadline=$(($(date +%s) + 5))
until read_geometry && [ "${win_w}x$win_h+$win_x+$win_y" = "$old_geometry" ] &&
    shot windowed && title_ok windowed.png; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "after fullscreen and back the window is ${win_w}x$win_h+$win_x+$win_y (was $old_geometry) and its picture differs from the title in $(differing windowed.png headless/title.png) pixels (windowed.png)"
    sleep 0.1
done
note "fullscreen and back: the window is $old_geometry again and the picture fits it"

# ---- 2. PLAY -------------------------------------------------------------------------
# The status line at a life's start (score 0, reserve men, best score and level) is the
# same whatever the field; the shooter's zone is dark brown under scattered mushrooms.
brown=$(convert headless/game.png -crop 320x48+0+152 +repage -depth 8 -format %c histogram:info:- |
    sort -rn | awk 'NR == 1 { print $3 }')
band_is_brown() {
    [ "$(colour_count "$1" 320x48+0+152 "$brown")" -ge $((320 * 48 * 6 / 10)) ]
}
game_ok() {
    [ "$(differing "$1" headless/game.png 320x8+0+0)" -eq 0 ] && band_is_brown "$1"
}
click_at 120 188
deadline=$(($(date +%s) + 5))
until shot game && game_ok game.png; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "no game after a click on PLAY: status line differs in $(differing game.png headless/game.png 320x8+0+0) pixels, brown band $(band_is_brown game.png && echo present || echo missing) (game.png)"
    sleep 0.1
done
note "a click on PLAY started a game"
title_is Snarlwyrm || fail "in play the window is titled \"$title\""

# ---- 3. the shooter follows the mouse ------------------------------------------------
# Its body's widest row is a run of one colour; the mushrooms' stems have that colour in
# single pixels only. The men in reserve on the status line are the same figure.
body=$(colour_at headless/game.png 88 5)
shooter_x() { # the shooter's leftmost column in the screenshot, -1 when not found
    convert "$1" -crop 320x56+0+144 +repage -depth 8 txt:- |
        awk -v c="$body" 'NR > 1 && $3 == c { split($1, p, ","); sub(":", "", p[2]); at[p[1], p[2]] = 1 }
            END {
                left = -1
                for (k in at) {
                    split(k, p, SUBSEP); x0 = p[1] + 0; y0 = p[2]
                    if ((x0 + 1, y0) in at && (x0 + 2, y0) in at && (left < 0 || x0 < left)) left = x0
                }
                print left
            }'
}
# wait_shooter NAME TEST: screenshots until the shooter's column passes TEST ($sx).
wait_shooter() {
    local until_s=$(($(date +%s) + 3))
    while :; do
        shot "$1"
        sx=$(shooter_x "$1.png")
        [ "$sx" -ge 0 ] && eval "$2" && return 0
        [ "$(date +%s)" -lt "$until_s" ] || return 1
        sleep 0.05
    done
}
captured_check() { # the system pointer cannot leave the window while the game has it
    eval "$(x getmouselocation --shell)"
    [ "$X" -ge "$win_x" ] && [ "$X" -lt $((win_x + win_w)) ] &&
        [ "$Y" -ge "$win_y" ] && [ "$Y" -lt $((win_y + win_h)) ]
}
moved=0
for _ in 1 2 3; do
    wait_shooter steer0 true || fail "the shooter is not in its zone (steer0.png)"
    start_x=$sx
    # A player death in between puts it back at its start place; then try again.
    x mousemove_relative -- -90 0
    wait_shooter steer1 '[ "$sx" -le $((start_x - 45)) ]' || continue
    left_x=$sx
    x mousemove_relative -- 150 0
    wait_shooter steer2 '[ "$sx" -ge $((left_x + 75)) ]' || continue
    note "the shooter followed the mouse: column $start_x, left to $left_x, right to $sx"
    moved=1
    break
done
[ $moved -eq 1 ] || fail "the shooter does not follow relative mouse motion (steer0/1/2.png)"
x mousemove_relative -- 3000 0
sleep 0.1
captured_check || fail "in play the pointer left the window: the mouse is not captured"
x mousemove_relative -- -3000 0
sleep 0.1
captured_check || fail "in play the pointer left the window: the mouse is not captured"
x mousemove_relative -- 150 0
note "the mouse is captured in play"

# ---- 4. a held button fires ----------------------------------------------------------
fire_until_scored
note "a held button fired and scored"

# ---- 4b. the pause -------------------------------------------------------------------
# The right button pauses and goes on; the picture stands still meanwhile, showing
# nothing of it, and the title bar says what the game waits for.
right_click() {
    x mousedown 3
    sleep 0.12
    x mouseup 3
}
right_click
title_is "Snarlwyrm - Paused: click the right button (or P)" ||
    fail "paused, the window is titled \"$title\""
shot paused0
sleep 0.5
shot paused1
[ "$(differing paused0.png paused1.png)" -eq 0 ] ||
    fail "the picture moved while paused (paused0.png, paused1.png)"
right_click
title_is Snarlwyrm || fail "after the pause the window is titled \"$title\""
note "the right button paused (the picture still, the title saying so) and went on"

# ---- 5. Esc, the wait for a key, the name entry --------------------------------------
ended_by_esc band_is_brown
note "Esc ended the game"
title_is "Snarlwyrm - Press a key" || fail "at the game's end the window is titled \"$title\""
x key space
# The name entry's table in the 40-column text mode: all but the new entry's row as the
# headless runner shows it (the score and the date of the new entry differ).
names_ok() {
    text_like "$1" headless/names.png 640x48+0+0 &&
        text_like "$1" headless/names.png 640x304+0+64
}
deadline=$(($(date +%s) + 5))
until shot names 640x400 && names_ok names.png; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "no high-score name entry after the key (names.png, headless/names.png)"
    sleep 0.1
done
note "the high-score name entry is shown"
title_is "Snarlwyrm - Type your initials, then Enter; Enter again for the date" ||
    fail "at the name the window is titled \"$title\""
x type --delay 60 "$player_name"
x key F12 # the window's key: no character in the name
sleep 0.1
x key Return
title_is "Snarlwyrm - Enter keeps the date, or type another and Enter" ||
    fail "at the date the window is titled \"$title\""
x key Return
title_is Snarlwyrm || fail "with the entry saved the window is titled \"$title\""
note "the title bar said what the game waited for: a key, the name, the date"
# Saved: the row shows the name and the exit line is at the bottom.
saved_ok() {
    text_like "$1" headless/saved.png 112x16+0+48 &&
        text_like "$1" headless/saved.png 640x16+0+384
}
deadline=$(($(date +%s) + 5))
until shot saved 640x400 && saved_ok saved.png; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "the typed name is not in the table (saved.png, headless/saved.png)"
    sleep 0.1
done
saved_name=$(head -c 3 snarl.dat 2> /dev/null)
saved_score=$(od -An -tu4 -j80 -N4 snarl.dat 2> /dev/null | tr -d ' ')
[ "$saved_name" = "$player_name" ] && [ "${saved_score:-0}" -gt 0 ] ||
    fail "snarl.dat does not hold the entry: name \"$saved_name\", score ${saved_score:-none}"
note "the name went into the table and snarl.dat (score $saved_score)"
# F12 on the text screen: the rendered text screen, as the runner's shot of the name
# entry shows it but for the new entry's row (its score and date are this game's).
[ -s snarlwyrm-0003.png ] && [ "$(identify -format %wx%h snarlwyrm-0003.png)" = 640x400 ] ||
    fail "F12 on the text screen made no 640x400 snarlwyrm-0003.png"
[ "$(differing snarlwyrm-0003.png headless/names.png 640x48+0+0)" -eq 0 ] &&
    [ "$(differing snarlwyrm-0003.png headless/names.png 640x304+0+64)" -eq 0 ] ||
    fail "the F12 screenshot of the name entry differs from the headless shot (snarlwyrm-0003.png, headless/names.png)"
# The system pointer is left elsewhere: the title's reset must bring it to the centre.
point_at 40 40
sleep 0.1
x key Escape

# ---- 6. back at the title; QUIT ------------------------------------------------------
# Untouched, the pointer the game draws is at the centre, where the reset put it.
deadline=$(($(date +%s) + 5))
until shot title2 && title_ok title2.png &&
    [ "$(differing title2.png headless/title.png 24x24+152+92)" -eq 0 ]; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "the title is not back after the table, its pointer at the centre (title2.png, headless/title.png)"
    sleep 0.1
done
# The system pointer is over the same screen pixel.
eval "$(x getmouselocation --shell)"
px=$(((2 * (X - win_x - pic_x) + 1) * 320 / (2 * pic_w)))
py=$(((2 * (Y - win_y - pic_y) + 1) * 200 / (2 * pic_h)))
[ "$px" -eq 160 ] && [ "$py" -eq 100 ] ||
    fail "back at the title the system pointer is over screen pixel $px,$py; the game draws its pointer at 160,100"
note "back at the title, the system pointer is where the game draws its own (160,100)"
# Out of play the mouse is the player's again.
x mousemove 2 2
eval "$(x getmouselocation --shell)"
[ "$X" -eq 2 ] && [ "$Y" -eq 2 ] || fail "at the title the pointer is still held by the window"
note "back at the title, the mouse let go"

point_at 280 188
sleep 0.05
click_time=$(date +%s.%N)
x click 1 # a quick click: press and release at once
quick_missed=0
if ! exited_in 2; then
    quick_missed=1
    click_at 280 188
    exited_in 5 || fail "a click on QUIT does not close the window"
fi
wait "$game_pid"
game_status=$?
game_pid=""
close_time=$(awk -v s="$click_time" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }')
[ $quick_missed -eq 0 ] || fail "an instantaneous click on QUIT was missed; a held one closed the game"
[ $game_status -eq 0 ] || fail "the game exited with status $game_status"
x search --name '^Snarlwyrm( - .*)?$' > /dev/null 2>&1 && fail "the window is still open after the game exited"
cmp -s game.out headless/stdout.txt ||
    fail "the game's standard output differs from the headless runner's: $(diff game.out headless/stdout.txt | head -20)"
grep -q 'S n a r l w y r m' game.out || fail "no closing notice on standard output"
note "QUIT closed the window in $close_time s; exit status 0; closing notice on standard output"

# ---- 7. on a terminal ----------------------------------------------------------------
# The same program under a pseudo-terminal of 80 columns, quit at once with Esc: the
# closing notice starts on a line of its own, and no line is wider than the terminal.
# (Its standard output and error both reach the terminal, as from a shell.)
SDL_AUDIODRIVER=dummy script -qec "stty cols 80 rows 25; exec '$SNARLWYRM_EXE' -notest" \
    terminal.raw < /dev/null > /dev/null 2>&1 &
game_pid=$!
find_window
deadline=$(($(date +%s) + 10))
until point_at 160 100 && shot title3 && title_ok title3.png; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no title under the pseudo-terminal (title3.png)"
    sleep 0.1
done
x key Escape
exited_in 5 || fail "Esc at the title did not end the game under the pseudo-terminal"
wait "$game_pid" || fail "the game under the pseudo-terminal exited with status $?"
game_pid=""
# What the terminal shows: script's own first and last lines dropped, colours taken out.
sed -e '1d' -e '/^Script done/d' -e 's/\x1b\[[0-9;]*m//g' -e 's/\r$//' terminal.raw > terminal.txt
widest=$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' terminal.txt)
[ "$widest" -le 80 ] || fail "a line on the terminal is $widest columns wide (terminal.txt)"
reading=$(grep -n 'Reading data from SNARL14.PIC' terminal.txt | cut -d: -f1)
[ -n "$reading" ] && [ "$(sed -n "${reading}p" terminal.txt)" = "Reading data from SNARL14.PIC ..." ] ||
    fail "the loading line does not end after its dots (terminal.txt)"
band=$(sed -n "$((reading + 1))p" terminal.txt)
[ "$band" = "$(printf '%80s' '')" ] ||
    fail "the closing notice does not start on a line of its own after the loading line (terminal.txt)"
grep -q '^ \{30\}S n a r l w y r m ' terminal.txt ||
    fail "the notice's title is not at column 31 of its own line (terminal.txt)"
note "on a terminal: the notice starts on its own line, the widest line is $widest columns"

# An error on standard error after the window has opened (a data file that cannot be
# made) starts on a line of its own too, and the program leaves the terminal's line
# ended. The window opens and the game ends by itself.
mkdir -p unwritable && cp SNARL14.PIC unwritable/ && ln -s gone/snarl.dat unwritable/snarl.dat
(cd unwritable && SDL_AUDIODRIVER=dummy script -qec "stty cols 80 rows 25; '$SNARLWYRM_EXE' -notest; echo PROMPT" \
    ../error.raw < /dev/null > /dev/null 2>&1) || fail "the run with an unwritable data file failed under script"
sed -e '1d' -e '/^Script done/d' -e 's/\r$//' error.raw > error.txt
grep -qx 'Reading data from SNARL14.PIC \.\.\.' error.txt &&
    grep -qx 'Error: Unable to create data file "snarl.dat".' error.txt &&
    grep -qx PROMPT error.txt ||
    fail "the data file's error does not stand on a line of its own (error.txt)"
note "on a terminal: an error after the loading line starts on its own line"
note "passed ($shots screenshots)"
