#!/usr/bin/env bash
# Watches the golden recordings (tests/golden) in the real window under a virtual X
# display (snarlwyrm --watch), in a player's directory of its own:
# - at 1x the screen at every retrace is the golden's (SNARLWYRM_FRAME_HASHES);
# - at 8x every frame shown is the golden's at its retrace (SNARLWYRM_SHOWN_FRAMES);
# - paused, then ten seconds back, then ten ahead, the window stands on the golden's
#   frames at those retraces (F12 against the runner's --shot-at), ten seconds apart;
# - the player's snarl.dat and picture are byte for byte as they were, and nothing but
#   the screenshots asked for is added;
# - another version's recording, and one the game parts from, end with a message saying
#   what differs and where, and status 3;
# - a SIGTERM to the watcher ends the play it started too.
# Also tells how long ten seconds back take near the end of the longest golden.
#
# usage: scripts/e2e-watch.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool
# and ImageMagick (scripts/install-deps.sh). The scratch directory is kept when a check
# fails.
set -uo pipefail

tag=e2e-watch
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert compare timeout cmp awk gzip
    run_inside 240
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
golden=$top/tests/golden

# The player's own directory: a picture and a table of scores that are not the
# recordings' (the table is only bytes to keep).
mkdir player
cp "$SNARLWYRM_PICTURE" player/SNARL14.PIC
head -c 380 /dev/urandom > player/snarl.dat
cp player/snarl.dat player.dat
cp player/SNARL14.PIC player.pic
ls -A player > files-before.txt

export SDL_AUDIODRIVER=dummy

# watch NAME [ENV...]: the golden NAME watched from the player's directory, in the
# background (game_pid: the watcher itself).
watch() {
    local name=$1
    shift
    (cd player && exec env "$@" SNARLWYRM_SHOWN_FRAMES="$PWD/../shown-$name.txt" \
        "$SNARLWYRM_EXE" --watch "$golden/$name.rec" > "../out-$name.txt" 2> ../game.err) &
    game_pid=$!
}
# The watching window has the time in its title.
find_watch_window() {
    local deadline=$(($(date +%s) + 15))
    win=""
    while [ -z "$win" ]; do
        alive || fail "the player ended before its window opened"
        [ "$(date +%s)" -lt "$deadline" ] || fail "no watching window within 15 s"
        win=$(x search --name '^Snarlwyrm - ' 2> /dev/null | head -1)
        [ -n "$win" ] || sleep 0.05
    done
    x windowfocus --sync "$win" 2> /dev/null
    read_geometry
}
title() { x getwindowname "$win" 2> /dev/null; }
# after_key KEY REGEX: presses KEY and waits for a title like REGEX other than the one
# before (a play that goes back shows its own window).
after_key() {
    local before
    before="$win $(title)"
    x key "$1"
    local deadline=$(($(date +%s) + 20))
    until [ "$win $(title)" != "$before" ] && title | grep -Eq "$2"; do
        alive || fail "the player ended after $1"
        [ "$(date +%s)" -lt "$deadline" ] || fail "after $1 the title is \"$(title)\", not like \"$2\""
        sleep 0.02
        win=$(x search --name '^Snarlwyrm - ' 2> /dev/null | tail -1)
    done
    x windowfocus --sync "$win" 2> /dev/null
}
# until_title REGEX [SECONDS]: waits for the title to match.
until_title() {
    local deadline=$(($(date +%s) + ${2:-20}))
    until title | grep -Eq "$1"; do
        alive || fail "the player ended while waiting for a title like \"$1\""
        [ "$(date +%s)" -lt "$deadline" ] || fail "the title is \"$(title)\", not like \"$1\""
        sleep 0.02
    done
}
finished() { # finished NAME STATUS
    game_ends 20 "watching $1" "$2"
}
# golden_check NAME: every "RETRACE HASH" shown is the golden's hash at that retrace.
golden_check() {
    awk 'FNR == NR {
             if ($0 ~ /^(#|snarlwyrm)/) next
             n = split($0, p, "*"); c = n > 1 ? p[2] : 1
             for (i = 0; i < c; i++) g[++r] = p[1]
             next
         }
         { total++; if (g[$1] != $2) { bad++; if (bad == 1) first = $1 } }
         END {
             if (!total) { print "no frames were shown"; exit 1 }
             if (bad) { print bad " of " total " frames shown differ from the golden, the first at retrace " first; exit 1 }
             print total
         }' <(gzip -dc "$golden/$1.hashes.gz") "shown-$1.txt"
}
last_shown() { tail -1 "shown-$1.txt" | cut -d' ' -f1; }
# f12_is_golden NAME RETRACE: the window's own screenshot (F12) is the runner's picture
# of the golden at RETRACE.
f12_is_golden() {
    local before after
    before=$(ls player | grep -c '^snarlwyrm-.*\.png$')
    x key F12
    for _ in $(seq 100); do
        after=$(ls player | grep -c '^snarlwyrm-.*\.png$')
        [ "$after" -gt "$before" ] && break
        sleep 0.02
    done
    local f12
    f12=$(ls -t player/snarlwyrm-*.png 2> /dev/null | head -1)
    [ -n "$f12" ] && [ "$after" -gt "$before" ] || fail "F12 saved no screenshot"
    mkdir -p "at-$2"
    (cd "at-$2" && "$SNARLWYRM_HEADLESS_EXE" --replay "$golden/$1.rec" --shot-at "$2" expected.png \
        > /dev/null 2>&1)
    [ -s "at-$2/expected.png" ] || fail "the runner made no picture of retrace $2"
    local n
    n=$(differing "$f12" "at-$2/expected.png")
    [ "$n" -eq 0 ] || fail "at retrace $2 the window shows other than the golden ($n pixels; $f12)"
}

# ---- 1x: every retrace is the golden's -------------------------------------------------
watch title-options SNARLWYRM_FRAME_HASHES="$PWD/hashes-1x.txt"
find_watch_window
title | grep -q 'at 1x' || fail "the title does not show the speed: $(title)"
shot watching-title
finished title-options 0
gzip -dc "$golden/title-options.hashes.gz" | cmp -s - hashes-1x.txt ||
    fail "at 1x the screens part from the golden's: $(gzip -dc "$golden/title-options.hashes.gz" | cmp - hashes-1x.txt)"
shown=$(golden_check title-options) || fail "$shown"
grep -q 'S n a r l w y r m' out-title-options.txt || fail "no closing notice on the terminal"
note "title-options at 1x: the golden's hashes at every retrace, $shown frames shown"

# ---- 8x: the frames shown are the golden's ------------------------------------------------
watch name-entry SNARLWYRM_FRAME_HASHES="$PWD/hashes-8x.txt"
find_watch_window
for _ in 1 2 3 4; do x key plus; done # one more than 8x stays at 8x
until_title 'at 8x' 5
sleep 0.3
shot watching-8x
finished name-entry 0
shown=$(golden_check name-entry) || fail "at 8x: $shown"
gzip -dc "$golden/name-entry.hashes.gz" | cmp -s - hashes-8x.txt ||
    fail "at 8x the machine's screens part from the golden's"
retraces=$(last_shown name-entry)
note "name-entry at 8x: $shown frames shown of $retraces retraces, each the golden's"

# ---- pause, back and ahead ----------------------------------------------------------------
watch insect-wave
find_watch_window
for _ in 1 2 3; do x key plus; done
until_title 'watching 0:(2[5-9]|[3-9][0-9])' 30
after_key space 'paused at'
paused=$(last_shown insect-wave)
lines=$(wc -l < shown-insect-wave.txt)
sleep 0.5
[ "$(wc -l < shown-insect-wave.txt)" -eq "$lines" ] || fail "frames went on being shown while paused"
f12_is_golden insect-wave "$paused"
shot paused
note "paused at retrace $paused ($(title)): the golden's frame"

after_key Left 'paused at' # the pause goes with it
back=$(last_shown insect-wave)
[ $((paused - back)) -ge 700 ] && [ $((paused - back)) -le 702 ] ||
    fail "ten seconds back went from retrace $paused to $back"
f12_is_golden insect-wave "$back"
note "ten seconds back: retrace $back, the golden's frame"

after_key Right 'paused at'
ahead=$(last_shown insect-wave)
[ $((ahead - back)) -ge 700 ] && [ $((ahead - back)) -le 702 ] ||
    fail "ten seconds ahead went from retrace $back to $ahead"
f12_is_golden insect-wave "$ahead"
note "ten seconds ahead: retrace $ahead, the golden's frame"

# How long ten seconds back take near the end of the longest golden: from the key to
# the new play standing paused at its moment.
for _ in $(seq 7); do
    after_key Right 'paused at'
done
near_end=$(last_shown insect-wave)
from=$(date +%s.%N)
after_key Left 'paused at'
note "ten seconds back from retrace $near_end of $(gzip -dc "$golden/insect-wave.hashes.gz" | awk -F'*' '!/^(#|snarlwyrm)/ { n += $2 ? $2 : 1 } END { print n }') took $(awk -v a="$from" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s"
after_key space 'watching'
x key Escape
finished insect-wave 0
shown=$(golden_check insect-wave) || fail "$shown"
note "insect-wave: $shown frames shown across the skips, each the golden's"

# ---- the player's files ---------------------------------------------------------------
cmp -s player/snarl.dat player.dat || fail "watching changed the player's snarl.dat"
cmp -s player/SNARL14.PIC player.pic || fail "watching changed the player's picture"
ls -A player | grep -v '^snarlwyrm-[0-9]*\.png$' | cmp -s - files-before.txt ||
    fail "watching left files in the player's directory: $(ls -A player)"

# ---- out of step ------------------------------------------------------------------------
# Another version's recording is not shown at all.
sed 's/^game .*/game 0.0.1/' "$golden/title-options.rec" > other-version.rec
(cd player && "$SNARLWYRM_EXE" --watch ../other-version.rec > /dev/null 2> ../other.err)
status=$?
[ $status -eq 3 ] || fail "another version's recording: status $status"
grep -q 'version 0.0.1' other.err && grep -q "version $("$SNARLWYRM_HEADLESS_EXE" --version | cut -d' ' -f2)" other.err ||
    fail "the message does not name both versions: $(cat other.err)"
note "another version: $(cat other.err)"
# A recording that has lost its last click (QUIT): the game goes on past its end.
awk '{ line[NR] = $0 } END { for (i = 1; i <= NR; i++) if (i != NR - 1) print line[i] }' \
    "$golden/title-options.rec" > parted.rec
(cd player && "$SNARLWYRM_EXE" --watch ../parted.rec > /dev/null 2> ../game.err) &
game_pid=$!
find_watch_window
until_title 'stopped: .*parted' 20
x key Escape
finished parted 3
grep -q 'parted from the recording' game.err || fail "no message on standard error: $(cat game.err)"
note "parted: $(cat game.err)"

# ---- ended from outside ------------------------------------------------------------------
# SIGTERM to the process the player started ends the play it started too: none is left
# behind, playing on in its window.
watch insect-wave
find_watch_window
until_title 'watching' 20
# The play is the watcher's child (a process may end while the others are looked at).
play_pid=""
for stat in /proc/[0-9]*/stat; do
    read -r pid _ _ ppid _ < "$stat" 2> /dev/null || continue
    [ "$ppid" = "$game_pid" ] && { play_pid=$pid; break; }
done
[ -n "$play_pid" ] || fail "the watcher started no play of its own"
kill -TERM "$game_pid"
finished "insect-wave, asked to end" 0
for _ in $(seq 100); do
    kill -0 "$play_pid" 2> /dev/null || break
    sleep 0.05
done
kill -0 "$play_pid" 2> /dev/null && { kill -KILL "$play_pid"; fail "the play went on after its watcher was asked to end"; }
note "a SIGTERM ends the watcher and its play"
note "passed"
