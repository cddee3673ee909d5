#!/usr/bin/env bash
# Takes the window's pictures in docs/screenshots again (docs/screenshots/README.md says
# what each shows): the real window, fullscreen on a private 1920 x 1080 X display with no
# window manager, with settings and data of its own, driven by xdotool, each picture the
# whole display as `import -window root` takes it at its moment:
#  - window-note-*.png: every note the window draws over the picture, each taken once it
#    shows (its letters found on the screen), scaled down to 960 x 540;
#  - window-scale-*.png: the title and a game in play under scale = sharp, integer and crt,
#    at the display's own size (scaled down, the crt's lines and integer's even pixels would
#    be lost).
#
# usage: scripts/window-screenshots.sh [BUILD_DIR [OUT_DIR]]
#        (default build and docs/screenshots)
# BUILD_DIR must hold snarlwyrm, minimal_window (the other window the mouse goes to) and
# SNARL14.PIC. Needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh). A docs tool,
# not a test: the test command does not run it.
set -uo pipefail

tag=window-screenshots
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    export SNARLWYRM_SECOND_WINDOW=${SNARLWYRM_SECOND_WINDOW:-$build/minimal_window}
    need_files "$SNARLWYRM_SECOND_WINDOW"
    need_tools Xvfb xdotool import convert timeout
    out=${2:-$top/docs/screenshots}
    mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
    run_inside 300 "$out"
    exit
fi

cd "$2" || exit 2
out=$3
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
x_screen=1920x1080
start_x_server
# The game where a player keeps it: a note names its screenshots' folder from the home.
export HOME=$PWD
game_dir=$HOME/games/snarlwyrm
mkdir -p "$game_dir"
cp "$SNARLWYRM_PICTURE" "$game_dir/SNARL14.PIC"

# start_game SCALE: the game fullscreen over the whole display, its picture as SCALE says,
# at its title; sets the picture's place (pic_*) for point_at and click_at.
start_game() {
    printf '%s\n' 'mouse_speed = 3' 'vsync = no' 'fullscreen = yes' "window_size = $x_screen" \
        "scale = $1" > "$XDG_CONFIG_HOME/snarlwyrm/settings.ini"
    (cd "$game_dir" && exec env SDL_AUDIODRIVER=dummy "$SNARLWYRM_EXE" -notest > "$OLDPWD/game.out" 2> "$OLDPWD/game.err") &
    game_pid=$!
    find_window
    [ "${win_w}x$win_h+$win_x+$win_y" = "$x_screen+0+0" ] ||
        fail "the fullscreen window is ${win_w}x$win_h+$win_x+$win_y, not the display's $x_screen"
    if [ "$1" = integer ]; then
        # Whole multiples: 4 across and 5 down at 1920 x 1080 (1280 x 1000), centred.
        pic_w=1280 pic_h=1000 pic_x=320 pic_y=40
    fi
    point_at 160 100
    sleep 1.5 # the title drawn, the pointer's move taken
}
stop_game() {
    kill -TERM "$game_pid" 2> /dev/null
    wait "$game_pid" 2> /dev/null
    game_pid=""
}
# take NAME [full]: the display as it is now, into OUT/window-NAME.png, scaled to 960 x 540
# unless "full".
take() {
    timeout 5 import -window root "raw-$1.png" 2> /dev/null || fail "cannot take the display ($1)"
    keep "$1" "${2:-}"
}
keep() {
    if [ "${2:-}" = full ]; then
        convert "raw-$1.png" -strip "$out/window-$1.png"
    else
        convert "raw-$1.png" -filter Triangle -resize 960x540 -strip "$out/window-$1.png"
    fi || fail "cannot keep $1"
    echo "$tag: $out/window-$1.png"
}

# A note is a box of a dark backing, a little see-through, centred a glyph pixel below
# the picture's top edge, its glyph pixels squares of picture rows over 500 screen pixels: 8 x 16 glyphs with 4
# glyph pixels of backing either side and 2 above, where no letter is. The backing's
# colour is #101018 at 7/8 over what lies below: red and green 14 to 45, blue 21 to 52.
# note_shot NAME TEXT: waits (5 s at the most) for the box of TEXT, as wide as TEXT's and
# where it would be (its rows above the letters all backing), and keeps that picture as
# window-note-NAME.png.
note_shot() {
    local deadline=$(($(date +%s) + 5)) span scale=$((pic_h / 500))
    [ $scale -ge 1 ] || scale=1
    local w=$(((${#2} * 8 + 8) * scale))
    local want="$((pic_x + (pic_w - w) / 2)) $w"
    while :; do
        timeout 5 import -window root "raw-note-$1.png" 2> /dev/null || fail "cannot take the display ($1)"
        span=$(convert "raw-note-$1.png" -crop "${win_w}x$((2 * scale))+0+$((pic_y + scale))" +repage -depth 8 txt:- |
            awk -v rows=$((2 * scale)) 'NR > 1 {
                    split($1, p, ","); c = $2; gsub(/[()]/, "", c); split(c, v, ",")
                    r = v[1] + 0; g = v[2] + 0; b = v[3] + 0
                    if (r >= 14 && r <= 45 && g >= 14 && g <= 45 && b >= 21 && b <= 52) n[p[1] + 0]++ }
                 END { for (x in n) if (n[x] == rows) { x += 0; if (!k++ || x < a) a = x; if (x > b) b = x }
                       if (k) print a, b - a + 1 }')
        [ "$span" = "$want" ] && break
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "no note \"$2\" within 5 s: a box at \"$span\" (left, width), not \"$want\" (raw-note-$1.png)"
        sleep 0.1
    done
    keep "note-$1"
}

# ---- the three scalings: the title, and a game 2.5 s after PLAY ----------------------
for scale in sharp integer crt; do
    start_game $scale
    take scale-$scale-title full
    click_at 120 188
    sleep 2.5
    take scale-$scale-play full
    [ "$(differing raw-scale-$scale-title.png raw-scale-$scale-play.png)" -gt 10000 ] ||
        fail "the picture after PLAY is the title's under scale = $scale (raw-scale-$scale-play.png): the click missed"
    stop_game
done

# ---- the notes, in the order a session meets them ------------------------------------
start_game sharp
x key F12
note_shot screenshot "Screenshot saved: ~/games/snarlwyrm/snarlwyrm-0001.png"
sleep 3.5 # the moment over
click_at 120 188 # PLAY
sleep 1
x mousedown 1 # fire for a while, so that the game has a score and the table a place
sleep 3
x mouseup 1
x mousedown 3
sleep 0.12
x mouseup 3
note_shot paused "Paused: click the right button (or P)"
x mousedown 3
sleep 0.12
x mouseup 3
sleep 0.5
x key s
note_shot sound-off "Sound off"
sleep 3.5
x key s
note_shot sound-on "Sound on"
sleep 3.5
x key bracketright
note_shot mouse-speed "Mouse speed 3.5  ([ slower, ] faster)"
x key bracketleft
sleep 3.5
# Away in another window and back: the mouse is taken back by a click.
focus_second_window 30
sleep 0.5
kill "$second_pid" 2> /dev/null
wait "$second_pid" 2> /dev/null
x windowfocus --sync "$win"
note_shot take-mouse "Click to play on"
point_at 160 170
x click 1
sleep 0.5
x key Escape
note_shot press-a-key "Press a key"
x key space
note_shot name "Type your initials, then Enter; Enter again for the date"
x type --delay 80 BOT
x key Return
note_shot date "Enter keeps the date, or type another and Enter"
x key Return
sleep 0.5
x key Escape
sleep 0.5
stop_game
[ -s "$game_dir/snarl.dat" ] && [ "$(head -c 3 "$game_dir/snarl.dat")" = BOT ] ||
    fail "the name went not into the table: the pictures after the game are not of its entry"
echo "$tag: done"
