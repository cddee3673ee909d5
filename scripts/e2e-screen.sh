#!/usr/bin/env bash
# What the window shows around the game's picture, in a real window under a virtual X
# display without a window manager, checked on screenshots of the window (what the
# display shows, not the game's own picture):
#  - fullscreen asked for where nobody carries it out leaves the window as it was, and
#    the picture keeps the window's scale (drawn by the CPU, and through OpenGL);
#  - the notes in fullscreen, each at its moment and gone after it: a screenshot saved,
#    the pause, the sound off and on, the mouse speed while it changes, the click that
#    takes the mouse back, the wait for a key, the name and the date; the session is
#    recorded, and its replay by the headless runner, which draws no notes, gives the
#    window's frame hashes at every retrace: the game's picture is unchanged;
#  - the notes setting in a window and in fullscreen;
#  - the scales: whole multiples, every pixel the same size with borders round it, and
#    scanlines over the sharp picture;
#  - vsync: where the display gives none, said once on standard error; where it does (the
#    software OpenGL of the virtual display says it does), at most a frame a refresh goes
#    to the display while the game keeps its own 70 frames a second.
#
# usage: scripts/e2e-screen.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless, minimal_window (a second window) and
# SNARL14.PIC; SNARLWYRM_EXE, SNARLWYRM_HEADLESS_EXE, SNARLWYRM_SECOND_WINDOW and
# SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool and ImageMagick
# (scripts/install-deps.sh). The scratch directory is kept, with its screenshots, when a
# check fails.
set -uo pipefail

tag=e2e-screen
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_second_window
    need_tools Xvfb xdotool import convert compare identify timeout
    run_inside 240
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
reference_game headless BOT

# settings LINE...: the settings file of the next game (the mouse speed these scripts
# steer by, and the lines given).
settings() {
    { echo 'mouse_speed = 3'; printf '%s\n' "$@"; } > "$XDG_CONFIG_HOME/snarlwyrm/settings.ini"
}
# start_game [VAR=VALUE...]: the game in the window with those variables, at its title
# (the title as $ready, by default title_ok, sees it on the screenshot title.png).
ready=title_ok
start_game() {
    env "$@" SDL_AUDIODRIVER=dummy "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
    game_pid=$!
    find_window
    point_at 160 100
    local deadline=$(($(date +%s) + 10))
    until shot title && $ready title.png; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "no title as the headless runner shows it (title.png)"
        sleep 0.1
        point_at 160 100
    done
}
# end_game: Esc at the title ends it with status 0.
end_game() {
    x key Escape
    exited_in 5 || fail "Esc at the title did not end the game"
    wait "$game_pid" || fail "the game exited with status $?"
    game_pid=""
}
# f12_done N: F12 wrote snarlwyrm-000N.png: every key before it has been taken.
f12_done() {
    local deadline=$(($(date +%s) + 5))
    until [ -s "snarlwyrm-000$1.png" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "F12 wrote no snarlwyrm-000$1.png"
        sleep 0.05
    done
}
# pointer_moved_to_centre: the pointer taken away from the centre and back, so that the
# picture looked at next comes after every key pressed before.
pointer_moved_to_centre() {
    point_at 40 40
    local deadline=$(($(date +%s) + 5))
    until shot away && [ "$(differing away.png headless/title.png 24x24+152+92)" -gt 0 ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the pointer does not leave the centre (away.png)"
        sleep 0.1
    done
    point_at 160 100
}

# Through OpenGL, Mesa's in software here. Built with the sanitizers, the game is then
# slowed to a crawl by the full stacks the leak check takes at every allocation (Mesa
# allocates without end): its leaks are checked in the runs that draw by the CPU.
opengl=(SDL_RENDER_DRIVER=opengl "LSAN_OPTIONS=" "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")

# ---- 1. fullscreen with no window manager ---------------------------------------------
# SDL takes the window for the desktop's size at once; nobody makes it so, and the picture
# must keep the window's own scale (not a quarter of it). Drawn by the CPU into the
# window's pixels, and through OpenGL, which counts its rows from the bottom.
settings
for renderer in surface opengl; do
    rm -f snarlwyrm-0*.png
    if [ $renderer = opengl ]; then start_game "${opengl[@]}"; else start_game; fi
    geometry="${win_w}x$win_h+$win_x+$win_y"
    x key alt+Return
    x key F12
    f12_done 1
    pointer_moved_to_centre
    deadline=$(($(date +%s) + 5))
    until read_geometry && [ "${win_w}x$win_h+$win_x+$win_y" = "$geometry" ] &&
        shot fullscreen-$renderer && title_ok fullscreen-$renderer.png; do
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "fullscreen with no window manager ($renderer): the window is ${win_w}x$win_h+$win_x+$win_y (was $geometry), its picture differs from the title in $(differing fullscreen-$renderer.png headless/title.png) pixels (fullscreen-$renderer.png)"
        sleep 0.1
    done
    note "fullscreen with no window manager ($renderer): the window keeps its size ($geometry), the picture its scale"
    x key alt+Return
    end_game
done

# ---- the notes, as screenshots show them ------------------------------------------------
# A note's letters are #F0F0F0, a colour the game's six-bit palette never makes: the
# letters found in the window's top band, and how wide they lie, tell which note shows
# (in the default window, the picture 720 rows tall, a letter is 8 pixels wide).
ink() { # ink RAW.png: "FIRST LAST" column of the letters, or "" when there are none
    convert "$1" -crop "${win_w}x40+0+0" +repage -depth 8 txt:- |
        awk '$3 == "#F0F0F0" { split($1, p, ","); x = p[1] + 0
                               if (!n || x < a) a = x; if (!n || x > b) b = x; n++ }
             END { if (n) print a, b }'
}
# note_is CHARS NAME: the screenshot NAME shows a note of CHARS letters.
note_is() {
    local span
    span=$(ink "raw-$2.png")
    [ -n "$span" ] || return 1
    local width=$((${span#* } - ${span% *} + 1))
    [ "$width" -gt $((8 * $1 - 7)) ] && [ "$width" -le $((8 * $1)) ]
}
no_note() { [ -z "$(ink "raw-$1.png")" ]; }
# wait_note CHARS WHAT: the note of CHARS letters (WHAT, for the message) shows within 5 s.
wait_note() {
    local deadline=$(($(date +%s) + 5))
    until shot note && note_is "$1" note; do
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "no note \"$2\" ($1 letters) within 5 s: letters at \"$(ink raw-note.png)\" (raw-note.png)"
        sleep 0.1
    done
    cp raw-note.png "note-$(tr -c 'A-Za-z\n' - <<< "${2:0:20}").png"
}
# wait_gone WHAT SINCE: no note any more within 8 s of the moment SINCE (date +%s.%N);
# sets gone_after, its seconds since.
wait_gone() {
    local deadline=$(($(date +%s) + 8))
    until shot plain && no_note plain; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the note \"$1\" does not go (raw-plain.png)"
        sleep 0.1
    done
    gone_after=$(awk -v s="$2" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }')
}
# a_moment WHAT SINCE: a note of a moment stays for it (3 s after its event at SINCE).
a_moment() {
    wait_gone "$1" "$2"
    awk -v g="$gone_after" 'BEGIN { exit !(g >= 2.5) }' ||
        fail "the note \"$1\" went after $gone_after s, before its moment was over"
}
now() { date +%s.%N; }

# ---- 2. every note in fullscreen, over a recorded session -------------------------------
settings 'fullscreen = yes'
rm -f snarlwyrm-0*.png
start_game SNARLWYRM_RECORD=session.rec SNARLWYRM_FRAME_HASHES=window-hashes.txt
no_note title || fail "a note on the title before anything happened (raw-title.png)"

# A screenshot saved: its file, with its folder in full.
folder=$(pwd -P)
case $folder in "$HOME"/*) folder="~${folder#"$HOME"}" ;; esac
shot_note="Screenshot saved: $folder/snarlwyrm-0001.png"
since=$(now)
x key F12
wait_note ${#shot_note} "$shot_note"
a_moment "$shot_note" "$since"
note "F12: \"$shot_note\" for a moment ($gone_after s)"

click_at 120 188 # PLAY
deadline=$(($(date +%s) + 5))
until shot game && [ "$(differing game.png headless/game.png 320x8+0+0)" -eq 0 ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no game after a click on PLAY (game.png)"
    sleep 0.1
done
no_note game || fail "a note in play (raw-game.png)"
fire_until_scored # the table takes no name from a game of 0 points

pause_note="Paused: click the right button (or P)"
right_click() {
    x mousedown 3
    sleep 0.12
    x mouseup 3
}
right_click
wait_note ${#pause_note} "$pause_note"
sleep 1
shot paused
note_is ${#pause_note} paused || fail "the pause's note went while paused (raw-paused.png)"
# F12 while the note shows: the game's picture has none of it.
shot_note_2="Screenshot saved: $folder/snarlwyrm-0002.png"
x key F12
f12_done 2
[ "$(convert snarlwyrm-0002.png -depth 8 txt:- | grep -c '#F0F0F0')" -eq 0 ] ||
    fail "the screenshot of the game's picture has a note in it (snarlwyrm-0002.png)"
wait_note ${#shot_note_2} "the second screenshot's"
wait_note ${#pause_note} "$pause_note (again, the screenshot's moment over)"
right_click
wait_gone "$pause_note" "$(now)"
note "the pause's note while paused (not in the F12 picture), gone when play went on"

for sound in "Sound off" "Sound on"; do
    since=$(now)
    x key s
    wait_note ${#sound} "$sound"
    a_moment "$sound" "$since"
    note "s: \"$sound\" for a moment ($gone_after s)"
done

# The mouse speed while it changes: ] and, a second later, [ (3 s after the last).
x key bracketright
faster="Mouse speed 3.5  ([ slower, ] faster)"
wait_note ${#faster} "$faster"
sleep 1
since=$(now)
x key bracketleft
slower="Mouse speed 3  ([ slower, ] faster)"
wait_note ${#slower} "$slower"
a_moment "$slower" "$since"
note "] and [: the mouse speed while it changed ($gone_after s after the last)"

# Away in another window and back: the click that takes the mouse back.
focus_second_window 30
sleep 0.5
x windowfocus --sync "$win"
take_note="Click to play on"
wait_note ${#take_note} "$take_note"
point_at 160 170
x click 1
wait_gone "$take_note" "$(now)"
kill "$second_pid" 2> /dev/null
note "back from another window: \"$take_note\" until the click"

x key Escape
key_note="Press a key"
wait_note ${#key_note} "$key_note"
x key space
name_note="Type your initials, then Enter; Enter again for the date"
wait_note ${#name_note} "$name_note"
x type --delay 60 BOT
x key Return
date_note="Enter keeps the date, or type another and Enter"
wait_note ${#date_note} "$date_note"
x key Return
wait_gone "$date_note" "$(now)"
[ "$(head -c 3 snarl.dat 2> /dev/null)" = BOT ] || fail "the name went not into snarl.dat"
note "the wait for a key, the name and the date each said until it was over"
x key Escape
deadline=$(($(date +%s) + 5))
until shot title2 && title_ok title2.png; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the title is not back after the table (title2.png)"
    sleep 0.1
    point_at 160 100
done
end_game

# The same session replayed by the runner, which draws no notes: the same screen at every
# retrace the window passed.
mkdir replay
(cd replay && "$SNARLWYRM_HEADLESS_EXE" --replay ../session.rec --check-hashes ../window-hashes.txt \
    > stdout.txt 2> stderr.txt) ||
    fail "the replay's screens part from the window's: $(cat replay/stderr.txt)"
note "replayed headless: the game's picture at all $(grep -c . window-hashes.txt) lines of frame hashes as the window had it"

# ---- 3. the notes setting ---------------------------------------------------------------
# A screenshot's note, in a window and in fullscreen, as the setting says.
for row in "no fullscreen none" "no always shown" "yes never none" "yes fullscreen shown"; do
    read -r full when expect <<< "$row"
    settings "fullscreen = $full" "notes = $when"
    rm -f snarlwyrm-0*.png
    start_game
    x key F12
    f12_done 1
    pointer_moved_to_centre # a picture drawn after the key
    if [ "$expect" = shown ]; then
        wait_note ${#shot_note} "$shot_note"
    else
        # The title below the band a note would cover, the pointer back at the centre.
        deadline=$(($(date +%s) + 5))
        until shot centred && [ "$(differing centred.png headless/title.png 320x180+0+20)" -le 64 ]; do
            [ "$(date +%s)" -lt "$deadline" ] || fail "no title after F12 (centred.png)"
            sleep 0.1
        done
        no_note centred || fail "fullscreen = $full, notes = $when: a note shows (raw-centred.png)"
    fi
    note "fullscreen = $full, notes = $when: the note $expect"
    end_game
done

# ---- 4. the scales ----------------------------------------------------------------------
cp raw-title.png raw-sharp.png # the last title, sharp
# Whole multiples: in the default window 3 x 3 each pixel, 960 x 600 with a border of 60
# rows above and below, every pixel's square one colour: the picture exactly.
settings 'scale = integer'
integer_title() { # the picture 3 times over, 60 rows down
    convert "raw-$1" -crop 960x600+0+60 +repage integer-picture.png &&
        convert integer-picture.png -sample 320x200! integer.png &&
        [ "$(differing integer.png headless/title.png)" -eq 0 ]
}
ready=integer_title
start_game
ready=title_ok
cp raw-title.png raw-integer.png
convert integer.png -sample 960x600! integer-again.png
n=$(compare -metric AE integer-picture.png integer-again.png null: 2>&1)
[ "$n" = 0 ] || fail "scale = integer: $n pixels are not the colour of their square (raw-integer.png)"
for band in 960x60+0+0 960x60+0+660; do
    [ "$(colour_count raw-integer.png "$band" '#000000')" -eq $((960 * 60)) ] ||
        fail "scale = integer: the border $band is not black (raw-integer.png)"
done
end_game
note "scale = integer: 960 x 600 in the 960 x 720 window, every pixel 3 x 3 of one colour"

# Scanlines: down the inside of the PLAY button, three rows of one blue (rows 181 to 183 of
# the picture, 652 to 661 of the window away from their blends with the rows beside), the
# sharp picture is one colour; the scanlines darken each row's edges, not below half, and
# keep its middle.
settings 'scale = crt'
start_game
cp raw-title.png raw-crt.png
end_game
# The blue channel's lowest and highest down rows 652 to 661 of column 361.
blues() {
    local lo=999 hi=-1 v hex
    for hex in $(convert "$1" -crop 1x10+361+652 +repage -depth 8 txt:- |
        awk 'NR > 1 { print substr($3, 6, 2) }'); do
        v=$((16#$hex))
        [ $v -lt $lo ] && lo=$v
        [ $v -gt $hi ] && hi=$v
    done
    echo "$lo $hi"
}
read -r sharp_min sharp_max <<< "$(blues raw-sharp.png)"
read -r crt_min crt_max <<< "$(blues raw-crt.png)"
[ "$sharp_min" -eq "$sharp_max" ] && [ "$sharp_max" -gt 100 ] ||
    fail "the sharp picture's blue is not one colour there ($sharp_min to $sharp_max, raw-sharp.png)"
[ "$crt_max" -ge $((sharp_max * 95 / 100)) ] && [ "$crt_min" -le $((sharp_max * 80 / 100)) ] &&
    [ "$crt_min" -ge $((sharp_max * 55 / 100)) ] ||
    fail "scale = crt: down one blue the rows run from $crt_min to $crt_max (sharp: $sharp_max) (raw-crt.png)"
note "scale = crt: down one blue, $crt_min to $crt_max where the sharp picture is $sharp_max throughout"
# ---- 5. vsync ---------------------------------------------------------------------------
# Where the display gives no vertical sync (the CPU's drawing into the window here), the game
# says so once on standard error and shows frames as they are drawn; vsync = no says nothing.
# OpenGL (Mesa's, in software here) gives it: then at most one frame a refresh of the
# display goes to it, while the game keeps its own 70 frames a second.
for vsync in yes no; do
    settings "vsync = $vsync"
    start_game
    end_game
    said=$(grep -c 'no vertical sync' game.err)
    [ "$vsync" = no ] && want=0 || want=1
    [ "$said" -eq $want ] || fail "vsync = $vsync with no vertical sync: said $said times: $(cat game.err)"
done
note "no vertical sync here: said once on standard error, and not at all with vsync = no"

# mark: a line of the game's figures (SNARLWYRM_STATS); sets retraces, presented and seconds.
marks=0
mark() {
    kill -USR1 "$game_pid"
    marks=$((marks + 1))
    local line=""
    for _ in $(seq 300); do
        line=$(grep '^snarlwyrm mark:' game.err | sed -n "${marks}p")
        [ -n "$line" ] && break
        sleep 0.01
    done
    [ -n "$line" ] || fail "the game printed no mark"
    retraces=$(sed -E 's/.* retraces=([0-9]+) .*/\1/' <<< "$line")
    presented=$(sed -E 's/.* frames_presented=([0-9]+) .*/\1/' <<< "$line")
    seconds=$(sed -E 's/.* seconds=([0-9.]+) .*/\1/' <<< "$line")
}
# rates_in_play VSYNC: the game played 3 s; sets retrace_hz and frame_hz over them.
rates_in_play() {
    settings "vsync = $1"
    marks=0
    start_game SNARLWYRM_STATS=1 "${opengl[@]}"
    click_at 120 188 # PLAY
    sleep 1
    mark
    local r0=$retraces p0=$presented s0=$seconds
    sleep 3
    mark
    read -r retrace_hz frame_hz <<< "$(awk -v r="$((retraces - r0))" -v p="$((presented - p0))" \
        -v a="$s0" -v b="$seconds" 'BEGIN { printf "%.1f %.1f", r / (b - a), p / (b - a) }')"
    x key Escape
    sleep 0.3
    x key Escape
    deadline=$(($(date +%s) + 5))
    until shot title3 && title_ok title3.png; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the title is not back after the game (title3.png)"
        sleep 0.1
        point_at 160 100
    done
    end_game
}
rates_in_play yes
grep -q 'no vertical sync' game.err && fail "OpenGL's vertical sync was not found"
paced_retraces=$retrace_hz paced_frames=$frame_hz
rates_in_play no
awk -v r="$paced_retraces" -v f="$paced_frames" -v u="$frame_hz" -v ur="$retrace_hz" \
    'BEGIN { exit !(r > 68.5 && r < 71.5 && f <= 61 && f > 40 && u > 64 && ur > 68.5) }' ||
    fail "in play through OpenGL: $paced_retraces retraces and $paced_frames frames a second with vsync, $retrace_hz and $frame_hz without"
note "in play through OpenGL: with vsync $paced_frames frames a second to a 60 Hz display, the game at $paced_retraces retraces a second; without, $frame_hz frames a second"
note "passed ($shots screenshots)"
