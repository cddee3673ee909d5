# Helpers for the scripts that play the SDL build in a real window under a private X
# server (scripts/e2e-*.sh). Sourced, not run. The caller sets `tag` (its name in
# messages) before sourcing and `game_pid` once the game runs; it cds into its scratch
# directory first, where the screenshots and logs go.

started=$(date +%s.%N)
# The game's settings file of this run alone, never the player's. These scripts steer by
# counts meant as mickeys: at the default window (three times the picture) that is mouse
# speed 3. The virtual display has no vertical sync, which the game would say at every
# start on standard error (scripts/e2e-screen.sh tests that it does). A script that tests
# the settings writes its own.
export XDG_CONFIG_HOME="$PWD/config"
mkdir -p "$XDG_CONFIG_HOME/snarlwyrm"
printf 'mouse_speed = 3\nvsync = no\n' > "$XDG_CONFIG_HOME/snarlwyrm/settings.ini"
# The window keeps its sessions' recordings in the data folder: this run's, never the player's.
export XDG_DATA_HOME="$PWD/data"
# The game built with the sanitizers leaves out of its leak report the blocks that system
# libraries keep until the end (tests/e2e/lsan-system-libraries.supp); its own leaks
# still fail the run.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}fast_unwind_on_malloc=0:suppressions=$top/tests/e2e/lsan-system-libraries.supp
game_pid=""
xvfb_pid=""
win=""

elapsed() { awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f", n - s }'; }
note() { echo "$tag [$(elapsed) s]: $*"; }
fail() {
    echo "$tag [$(elapsed) s]: FAILED: $*" >&2
    [ -s game.err ] && { echo "--- the game's standard error:" >&2; cat game.err >&2; }
    exit 1
}
cleanup() {
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2> /dev/null; then
        kill -TERM "$game_pid" 2> /dev/null
        for _ in $(seq 20); do kill -0 "$game_pid" 2> /dev/null || break; sleep 0.1; done
        kill -KILL "$game_pid" 2> /dev/null
    fi
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
}
trap cleanup EXIT

x() { timeout 5 xdotool "$@"; }
alive() { [ -n "$game_pid" ] && kill -0 "$game_pid" 2> /dev/null; }

# start_x_server: a private X server; exports DISPLAY. Servers left to choose their own
# number race when tests start side by side (the loser can take the winner's socket file
# with it), so each takes a random number of its own, free of any socket, and another
# when that one proves taken after all. An X server resets when its last client leaves,
# dropping whoever connects meanwhile (the game would fall back to a window nobody sees
# when it came just after an xdotool), so it is told not to (-noreset). The screen is
# 1280 x 1024 unless the caller sets x_screen (as WIDTHxHEIGHT) first.
start_x_server() {
    local attempt n
    for attempt in 1 2 3 4 5 6 7 8; do
        n=$(((RANDOM << 15 | RANDOM) % 30000 + 1000))
        [ -e "/tmp/.X11-unix/X$n" ] && continue
        : > display.txt
        Xvfb ":$n" -displayfd 3 -noreset -screen 0 "${x_screen:-1280x1024}x24" -nolisten tcp 3> display.txt 2> xvfb.log &
        xvfb_pid=$!
        local deadline=$(($(date +%s) + 10))
        until [ -s display.txt ] || ! kill -0 "$xvfb_pid" 2> /dev/null; do
            [ "$(date +%s)" -lt "$deadline" ] || fail "Xvfb did not start within 10 s"
            sleep 0.05
        done
        if [ -s display.txt ] && kill -0 "$xvfb_pid" 2> /dev/null; then
            DISPLAY=:$n
            export DISPLAY
            unset WAYLAND_DISPLAY
            x getdisplaygeometry > /dev/null || fail "cannot reach the X server at $DISPLAY"
            return 0
        fi
        wait "$xvfb_pid" 2> /dev/null
        xvfb_pid=""
    done
    fail "Xvfb did not start on a display of its own: $(cat xvfb.log)"
}

# find_window [SECONDS]: waits for the game's window, focuses it as a window manager
# would on mapping it (a bare X server gives focus to the root), and reads where the
# picture lies in it (win, win_x/y/w/h, pic_x/y/w/h).
find_window() {
    local deadline=$(($(date +%s) + ${1:-15}))
    win=""
    while [ -z "$win" ]; do
        alive || fail "the game ended before its window opened"
        [ "$(date +%s)" -lt "$deadline" ] || fail "no window titled \"Snarlwyrm\" within ${1:-15} s"
        win=$(x search --name '^Snarlwyrm( - .*)?$' 2> /dev/null | head -1)
        [ -n "$win" ] || sleep 0.05
    done
    note "window $win open"
    x windowfocus --sync "$win" 2> /dev/null
    read_geometry
}

# title_within SECONDS TEXT: the window's title becomes TEXT within SECONDS (else `title`
# holds the last); title_is TEXT: within 3 s.
title_within() {
    local deadline=$(($(date +%s) + $1))
    while :; do
        title=$(x getwindowname "$win" 2> /dev/null)
        [ "$title" = "$2" ] && return 0
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
title_is() { title_within 3 "$1"; }

# title_ok FILE: the screenshot FILE shows the title as the headless runner does
# (headless/title.png, from reference_game).
title_ok() { [ "$(differing "$1" headless/title.png)" -le 64 ]; }
# title_shown SECONDS [NAME]: within SECONDS, the pointer in the middle of the sky, a
# screenshot NAME.png (default title.png) as title_ok has it.
title_shown() {
    local name=${2:-title} deadline=$(($(date +%s) + $1))
    until point_at 160 100 && shot "$name" && title_ok "$name.png"; do
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "the title does not match the headless runner's: $(differing "$name.png" headless/title.png) pixels differ ($name.png, headless/title.png)"
        sleep 0.1
    done
}

# read_geometry: the window's place and size, and the 4:3 picture letterboxed in it.
read_geometry() {
    eval "$(x getwindowgeometry --shell "$win")" || fail "cannot read the window's geometry"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
    if [ $((win_w * 3)) -gt $((win_h * 4)) ]; then
        pic_h=$win_h pic_w=$(((win_h * 4 + 1) / 3))
    else
        pic_w=$win_w pic_h=$(((win_w * 3 + 2) / 4))
    fi
    pic_x=$(((win_w - pic_w) / 2)) pic_y=$(((win_h - pic_h) / 2))
}

# Window coordinates of the middle of the screen pixel (X, Y) of the 320 x 200 picture.
wx() { echo $((pic_x + (2 * $1 + 1) * pic_w / 640)); }
wy() { echo $((pic_y + (2 * $1 + 1) * pic_h / 400)); }
point_at() { x mousemove --window "$win" "$(wx "$1")" "$(wy "$2")"; }
# A real click: the button stays down about as long as a finger holds it.
click_at() {
    point_at "$1" "$2"
    sleep 0.05
    x mousedown 1
    sleep 0.12
    x mouseup 1
}

# shot NAME [WIDTHxHEIGHT]: the window's picture, sampled down to the mode's pixels.
shots=0
shot() {
    local size=${2:-320x200}
    alive || fail "the game ended unexpectedly (taking $1)"
    shots=$((shots + 1))
    timeout 5 import -window "$win" "raw-$1.png" 2> /dev/null ||
        fail "cannot take a screenshot of the window ($1)"
    # Mode 0x13 comes back exactly from the middle of each scaled pixel; a text screen
    # is averaged down.
    local scale=-sample
    [ "$size" = 320x200 ] || scale=-scale
    convert "raw-$1.png" -crop "${pic_w}x$pic_h+$pic_x+$pic_y" +repage "$scale" "$size!" \
        "$1.png" || fail "cannot scale the screenshot $1"
}

# differing A B [GEOMETRY]: how many pixels of a region differ by more than the fuzz.
differing() {
    local a=$1 b=$2 region=${3:-}
    local crop=()
    [ -n "$region" ] && crop=(-crop "$region" +repage)
    convert "$a" "${crop[@]}" "cmp-a.png" && convert "$b" "${crop[@]}" "cmp-b.png" || {
        echo 999999
        return
    }
    local n
    n=$(compare -metric AE -fuzz 8% cmp-a.png cmp-b.png null: 2>&1)
    [ $? -le 1 ] && [[ $n =~ ^[0-9]+$ ]] || n=999999 # compare's own failure
    echo "$n"
}

# text_like A B GEOMETRY: a region of two text screens shows the same text in the same
# colours. The window blends the edges of the characters when it scales the text mode,
# so both sides are softened alike first; one character changed is a hundred pixels.
text_like() {
    local n
    convert "$1" -crop "$3" +repage -blur 0x1 cmp-a.png &&
        convert "$2" -crop "$3" +repage -blur 0x1 cmp-b.png || return 1
    n=$(compare -metric AE -fuzz 15% cmp-a.png cmp-b.png null: 2>&1)
    [ $? -le 1 ] && [[ $n =~ ^[0-9]+$ ]] && [ "$n" -le 8 ]
}

# The colour of a pixel of a picture, as #RRGGBB.
colour_at() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR == 2 { print $3 }'
}

# How many pixels of a region have exactly a colour.
colour_count() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- |
        awk -v c="$3" 'NR > 1 && $3 == c { n++ } END { print n + 0 }'
}

# exited_in SECONDS: the game ends within that time.
exited_in() {
    local until_t=$(($(date +%s) + $1))
    while alive; do
        [ "$(date +%s)" -lt "$until_t" ] || return 1
        sleep 0.05
    done
    return 0
}

# play_recorded NAME [VAR=VALUE...]: the game in the window with those variables and no
# sound device, recording to NAME.rec, its standard output in NAME.out; its window found
# and a second given it to settle.
play_recorded() {
    local name=$1
    shift
    env SNARLWYRM_RECORD="$name.rec" SDL_AUDIODRIVER=dummy "$@" "$SNARLWYRM_EXE" -notest \
        > "$name.out" 2> game.err &
    game_pid=$!
    find_window
    sleep 1
}

# game_ends SECONDS AFTER [STATUS]: the game ends within SECONDS of AFTER (what ended it,
# as "QUIT") with STATUS (default 0); game_status holds its status.
game_ends() {
    exited_in "$1" || fail "the game did not end within $1 s after $2"
    wait "$game_pid"
    game_status=$?
    game_pid=""
    [ "$game_status" -eq "${3:-0}" ] || fail "the game exited with status $game_status after $2"
}

# quit_by_keys: from the end of a game (its name entered, where it scored, and the table
# passed) or the title, QUIT by the keys; the game ends with status 0.
quit_by_keys() {
    if [[ $(x getwindowname "$win") == *initials* ]]; then
        x key Return
        sleep 0.3
        x key Return
        sleep 0.5
        x key Escape
        sleep 0.7
    fi
    x key --delay 100 Right Right Right Return # from the middle of the sky: SCORES, QUIT, no further
    game_ends 30 QUIT
}

# replays_alike NAME: the recording NAME.rec, replayed headless in replay-NAME, ends with
# status 0, prints what the window's game printed (NAME.out) and leaves the same snarl.dat
# where the game left one.
replays_alike() {
    mkdir "replay-$1"
    (cd "replay-$1" && "$SNARLWYRM_HEADLESS_EXE" --replay "../$1.rec" > stdout.txt 2> stderr.txt) ||
        fail "the replay of $1 ended with status $?: $(cat "replay-$1/stderr.txt")"
    cmp -s "replay-$1/stdout.txt" "$1.out" || fail "the replay of $1 printed something else"
    if [ -e snarl.dat ]; then
        cmp -s "replay-$1/snarl.dat" snarl.dat || fail "the replay of $1 left another snarl.dat"
    fi
    note "$1: replayed headless to the same status, output and snarl.dat"
}

# headless_run DIR: the headless runner ($SNARLWYRM_HEADLESS_EXE) plays DIR/session.txt
# in DIR, its output in DIR/stdout.txt and DIR/stderr.txt.
headless_run() {
    (cd "$1" && "$SNARLWYRM_HEADLESS_EXE" --script session.txt --max-seconds 60 -- -notest \
        > stdout.txt 2> stderr.txt) || fail "the headless reference run in $1 failed: $(cat "$1/stderr.txt")"
}

# reference_game DIR NAME: what the headless runner shows, in DIR, for the game the window
# tests play: the pointer in the middle of the sky, the PLAY zone clicked, three seconds
# of fire from the start place, Esc, a key, NAME typed into the table, Enter twice, Esc,
# the QUIT zone; DIR/title.png, game.png, names.png (the name entry) and saved.png (the
# table saved).
reference_game() {
    mkdir -p "$1" && cp "$SNARLWYRM_PICTURE" "$1/SNARL14.PIC" || fail "cannot make $1"
    cat > "$1/session.txt" << SESSION
@500 move 160 100
+10 shot title.png
+10 move 120 188
+10 press left
+120 release left
+500 shot game.png
+10 press left
+3000 release left
+10 key esc
+300 key space
+500 shot names.png
+10 type $2
+10 key enter
+10 key enter
+300 shot saved.png
+10 key esc
+500 move 280 188
+10 press left
+120 release left
SESSION
    headless_run "$1"
    local f
    for f in title game names saved; do
        [ -s "$1/$f.png" ] || fail "the headless reference run made no $1/$f.png"
    done
}

# fire_until_scored [keys] [SINCE.png]: holds the button, the shooter moved to and fro
# along the field, until the score differs from the one SINCE.png shows (by default, the
# score as it begins): 10 s at the most. A column may be empty, or end in a mushroom that
# no shot breaks, and a shooter hemmed in by mushrooms moves only where they let it. With
# "keys", the keys do it: Space held, Right and Left by turns, Up or Down now and then.
fire_until_scored() {
    local by=mouse
    [ "${1:-}" = keys ] && { by=keys; shift; }
    local since=${1:-} deadline=$(($(date +%s) + 10)) step=24 way=Right turn=0
    if [ -n "$since" ]; then
        cp "$since" fire0.png
        shot fire1
        [ "$(differing fire0.png fire1.png 80x8+0+0)" -gt 0 ] && return 0
    else
        shot fire0
    fi
    if [ "$by" = keys ]; then x keydown space; else x mousedown 1; fi
    local scored=false
    while [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.2
        shot fire1
        if [ "$(differing fire0.png fire1.png 80x8+0+0)" -gt 0 ]; then
            scored=true
            break
        fi
        if [ "$by" = keys ]; then
            x keydown $way
            sleep 0.4
            x keyup $way
            if [ $way = Right ]; then way=Left; else way=Right; fi
            turn=$((turn + 1))
            if [ $((turn % 2)) -eq 0 ]; then
                local upright=Up
                [ $((turn % 4)) -eq 0 ] && upright=Down
                x keydown $upright
                sleep 0.1
                x keyup $upright
            fi
        else
            x mousemove_relative -- $step 0
            step=$((-step))
        fi
    done
    if [ "$by" = keys ]; then x keyup space; else x mouseup 1; fi
    $scored || fail "holding the button for 10 s did not change the score (fire0.png, fire1.png)"
}

# recorded_mickeys FILE [START STOP]: the mickeys a recording's motion lines hold, as
# "DX DY" (motions of one moment joined by "+" all count). With START and STOP (awk
# regular expressions): those after the last line START matches before the first line
# STOP matches.
recorded_mickeys() {
    awk -v start="${2:-}" -v stop="${3:-}" '
        BEGIN { on = start == "" }
        start != "" && $0 ~ start { sx = 0; sy = 0; on = 1; next }
        on && stop != "" && $0 ~ stop { exit }
        !on { next }
        {
            i = 1
            if ($1 ~ /^(\+[0-9]+|r[0-9]*)$/) i = 2
            if ($i != "m") next
            for (j = i + 1; j <= NF; j++) {
                e = $j
                if (e == "." || e ~ /^:/) continue
                if (e ~ /^=+$/) { sx += length(e) * lx; sy += length(e) * ly; continue }
                lx = 0; ly = 0
                k = split(e, parts, "+")
                for (p = 1; p <= k; p++) { split(parts[p], xy, ","); lx += xy[1]; ly += xy[2] }
                sx += lx; sy += ly
            }
        }
        END { printf "%d %d\n", sx, sy }' "$1"
}

# focus_second_window SECONDS: opens $SNARLWYRM_SECOND_WINDOW for SECONDS, small and in a
# corner clear of the game's window (so that screenshots see the game), and gives it the
# focus. Sets second_pid and other (its window).
focus_second_window() {
    "$SNARLWYRM_SECOND_WINDOW" "$1" > second.out 2>&1 &
    second_pid=$!
    other=""
    for _ in $(seq 100); do
        other=$(x search --name '^minimal window$' 2> /dev/null | head -1)
        [ -n "$other" ] && break
        sleep 0.05
    done
    [ -n "$other" ] || fail "the second window did not open"
    x windowsize --sync "$other" 100 100
    x windowmove --sync "$other" 0 0
    x windowfocus --sync "$other"
}

# ended_by_esc [TEST]: Esc, then screenshots until two in a row are alike (and TEST passes
# on the last one): the game has stopped. 5 s at the most.
ended_by_esc() {
    local deadline=$(($(date +%s) + 5))
    x key Escape
    shot over0
    while :; do
        sleep 0.25
        shot over1
        [ "$(differing over0.png over1.png)" -eq 0 ] && { [ $# -eq 0 ] || "$1" over1.png; } && return 0
        [ "$(date +%s)" -lt "$deadline" ] || fail "Esc did not end the game (over0.png, over1.png)"
        mv over1.png over0.png
    done
}
