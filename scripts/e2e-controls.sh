#!/usr/bin/env bash
# The window's newer controls under a virtual X display, with the keyboard and the mouse
# as a player of today has them: the settings file (a bad line reported, the game still
# starting, the window's size from it), the title menu with the arrow keys and Enter
# alone, relative moves of known size giving the mickeys the mouse speed says, `]` and
# `[` changing it with a note in the title bar (and keeping it in the file), the arrow
# keys steering and Space firing without a key in the buffer, and the session, recorded,
# replayed headless to the same end.
#
# usage: scripts/e2e-controls.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool and
# ImageMagick (scripts/install-deps.sh). The scratch directory is kept when a check fails.
set -uo pipefail

tag=e2e-controls
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert compare timeout cmp awk
    run_inside 120
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server

# A window twice the picture (640 wide), mouse speed 0.5: a count is a quarter mickey.
settings=$XDG_CONFIG_HOME/snarlwyrm/settings.ini
cat > "$settings" << 'SETTINGS'
# the player's own comment
mouse_speed = 0.5
window_size = 640x480
volume = loud
SETTINGS

cp "$SNARLWYRM_PICTURE" SNARL14.PIC
play_recorded session
[ "$win_w" -eq 640 ] && [ "$win_h" -eq 480 ] ||
    fail "the window is ${win_w}x$win_h, not the settings' 640x480"
grep -qF "snarlwyrm: $settings:4: volume: \"loud\" is not a whole number from 0 to 100; using 100" game.err ||
    fail "the bad line was not reported as it should be: $(cat game.err)"
note "the settings' window size, and the bad line reported: $(grep -F settings.ini game.err)"

# The mickeys the recording holds so far, as "DX DY" (the game's input, as the replay
# gives it).
mickeys() { recorded_mickeys session.rec; }
# moved_by DX DY FROM [TRIES]: the recording has DX DY mickeys more than FROM ("DX DY"),
# within TRIES (default 40) looks 0.05 s apart.
moved_by() {
    local want="$1 $2" from=$3 now dx dy
    for _ in $(seq "${4:-40}"); do
        read -r dx dy <<< "$(mickeys)"
        now="$((dx - ${from% *})) $((dy - ${from#* }))"
        [ "$now" = "$want" ] && return 0
        sleep 0.05
    done
    echo "$now"
    return 1
}

# ---- the title with the keyboard alone -----------------------------------------------
sleep 1
x key Right # from the middle of the sky: to the button below, SCORES
sleep 0.2
x key Left # PLAY
sleep 0.2
grep -q 'move 120 188$' session.rec || fail "Left and Right did not put the pointer on PLAY"
x key Return
sleep 1.5
grep -q 'press left' session.rec || fail "Enter did not click PLAY"
shot started # the score at 0
note "the title menu: Right, Left and Enter started a game"

# ---- the mouse speed -----------------------------------------------------------------
# settings_say LINE: the settings file holds LINE, within 3 s.
settings_say() {
    local deadline=$(($(date +%s) + 3))
    until grep -qxF "$1" "$settings"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
before=$(mickeys)
for _ in $(seq 10); do
    x mousemove_relative -- 40 0
    sleep 0.02
done
got=$(moved_by 100 0 "$before") || fail "400 counts at speed 0.5 in a 640 window gave $got mickeys, not 100"
note "400 counts to the right at speed 0.5, the picture 640 wide: 100 mickeys"

x key bracketright
name="Snarlwyrm - Mouse speed 0.6  ([ slower, ] faster)"
title_is "$name" || fail "the title bar says \"$title\" after ]"
settings_say 'mouse_speed = 0.6' || fail "the new speed is not kept: $(cat "$settings")"
grep -qx '# the player'"'"'s own comment' "$settings" || fail "the player's comment was lost"
before=$(mickeys)
for _ in $(seq 10); do
    x mousemove_relative -- -40 -10
    sleep 0.02
done
# Down the picture (480 high) a count is 0.6 * 200 / 480 of a pixel: 100 counts are 25.
got=$(moved_by -120 -25 "$before") || fail "at speed 0.6 the moves gave $got mickeys, not -120 -25"
note "] made it 0.6 (\"$name\"), kept in the file; 400 counts left, 100 up: 120 and 25 mickeys"
x key bracketleft
x key bracketleft
settings_say 'mouse_speed = 0.4' || fail "[ twice did not make it 0.4: $(cat "$settings")"
# The note goes after a few seconds (3 from the last key); the game's own picture never
# had it.
sleep 1.5
title_is Snarlwyrm || fail "the title bar still says \"$title\" after a few seconds"
note "[ twice: 0.4; the title bar is \"Snarlwyrm\" again after a few seconds"

# Moves of one count to the right at speed 0.2 in the 640 window, a tenth of a mickey
# each: a tenth as many mickeys, no fraction lost. SNARLWYRM_MOVES sets how many (200000
# by default; a million take about a minute). (SDL on X11 drops a raw
# motion that repeats the one before within the same millisecond, taking it for a copy:
# the moves go a count up and a count down by turns so that no two in a row are alike.)
x key bracketleft key bracketleft key bracketleft
settings_say 'mouse_speed = 0.2' || fail "[ three times more did not make it 0.2: $(cat "$settings")"
moves=${SNARLWYRM_MOVES:-200000}
awk -v n="$moves" 'BEGIN { for (i = 0; i < n / 2; i++) { print "mousemove_relative -- 1 1\nmousemove_relative -- 1 -1"; if (i % 1000 == 999) print "sleep 0.04" } }' > million.xdo
before=$(mickeys)
started_moves=$(date +%s.%N)
timeout 120 xdotool million.xdo || fail "xdotool could not make $moves moves"
# Once the moves have all come (the count stands still), a tenth of them in mickeys. Under
# so fast a burst the X server and SDL now and then lose a raw motion on the way (one in a
# few hundred thousand): a mickey short is let pass; a fraction dropped at every move would
# leave nothing at all.
last=-1 still=0
for _ in $(seq 300); do
    read -r dx dy <<< "$(mickeys)"
    dx=$((dx - ${before% *})) dy=$((dy - ${before#* }))
    if [ "$dx" -eq "$last" ] && [ "$dx" -gt 0 ]; then
        still=$((still + 1))
        [ $still -ge 3 ] && break
    else
        still=0
    fi
    last=$dx
    sleep 0.2
done
[ "$dx" -le $((moves / 10)) ] && [ "$dx" -ge $((moves / 10 - 1)) ] && [ "$dy" -eq 0 ] ||
    fail "$moves one-count moves at speed 0.2 in a 640 window gave $dx $dy mickeys, not $((moves / 10)) 0"
rm -f million.xdo
note "$moves one-count moves at a tenth of a mickey each: $dx mickeys ($(awk -v s="$started_moves" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1f", n - s }') s)"

# ---- the keys that steer and fire ----------------------------------------------------
before=$(mickeys)
x keydown Right
sleep 0.5
x keyup Right
sleep 0.3
read -r dx dy <<< "$(mickeys)"
dx=$((dx - ${before% *}))
# Half a second at the shooter's top speed (about 420 pixels a second), give or take a
# busy machine's frames and the time xdotool takes to start twice.
[ "$dx" -ge 150 ] && [ "$dx" -le 340 ] || fail "Right held for half a second moved $dx mickeys"
presses=$(grep -c 'press left' session.rec)
x keydown space
sleep 0.4
x keyup space
sleep 0.3
[ "$(grep -c 'press left' session.rec)" -gt "$presses" ] || fail "Space did not fire"
# The table takes a name only from a game that scored: the field is new every game, and
# the shots may have met nothing that scores. Until they have, Space and the arrows go on.
fire_until_scored keys started.png
grep -qE 'key (left|right|up|down|space)$' session.rec &&
    fail "an arrow or Space reached the key buffer: $(grep 'key ' session.rec)"
note "Right held for 0.5 s: $dx mickeys; Space fired and scored; no key in the buffer"

# ---- the end: Esc, a key, the name, the title's QUIT by the keys ---------------------
x key Escape
sleep 1
# Nothing the arrows or Space did in play waits in the key buffer: the game still waits
# for its key after the last man.
[ "$(grep -c '^.*key ' session.rec)" -eq 1 ] || fail "keys other than Esc reached the game in play"
x key x
sleep 0.7
x type --delay 80 KEY
x key Return
sleep 0.2
x key Return
sleep 0.5
x key Escape
sleep 0.7
x key Right # from the middle of the sky: SCORES
x key Right # QUIT
x key Right # and no further
sleep 0.2
x key Return
# The sanitizer build takes a while to end after its burst of motion.
game_ends 30 "QUIT chosen by the keys"
[ "$(head -c 3 snarl.dat)" = KEY ] || fail "the name was not entered"
note "Esc, a key, KEY entered, QUIT by Right, Right, Right, Enter"

replays_alike session
note "passed"
