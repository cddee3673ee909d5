#!/usr/bin/env bash
# Records a session played in the real window under a virtual X display (SNARLWYRM_RECORD)
# and replays it with the headless runner: a click on PLAY, the shooter moved about with
# the button held for a few seconds, Esc, a key, a typed name, Enter twice, Esc, QUIT.
# The replay must end with the same exit status and leave the same standard output and
# the same "snarl.dat", byte for byte, and show at every retrace what the window showed
# (SNARLWYRM_FRAME_HASHES); two replays must give the same speaker log and frame hashes. The window keeps the game's rates while it records.
#
# usage: scripts/e2e-record.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb and xdotool
# (scripts/install-deps.sh). The scratch directory is kept when a check fails.
set -uo pipefail

tag=e2e-record
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert timeout cmp
    run_inside 120
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server

cp "$SNARLWYRM_PICTURE" SNARL14.PIC
# A zone fourteen hours east of UTC: the table's date is the player's day, which the
# replay must give too (a POSIX zone, so that no zone database is needed).
SNARLWYRM_RECORD=session.rec SNARLWYRM_FRAME_HASHES=window-hashes.txt SNARLWYRM_STATS=1 \
    SDL_AUDIODRIVER=dummy TZ=KIR-14 \
    "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
game_pid=$!
find_window
[ -s session.rec ] || fail "no recording was begun"
head -1 session.rec | grep -qx 'snarlwyrm recording 1' || fail "the recording has no header"
grep -qx 'zone +14:00' session.rec || fail "the recording does not hold the player's zone"

# A mark of the game's figures (SNARLWYRM_STATS): sets mark_ticks and mark_seconds.
marks=0
mark() {
    kill -USR1 "$game_pid"
    marks=$((marks + 1))
    for _ in $(seq 200); do
        [ "$(grep -c '^snarlwyrm mark:' game.err)" -ge $marks ] && break
        sleep 0.01
    done
    read -r mark_ticks mark_seconds <<< "$(grep '^snarlwyrm mark:' game.err | sed -n "${marks}p" |
        sed -E 's/.* seconds=([0-9.]+) ticks=([0-9]+).*/\2 \1/')"
}

sleep 1
click_at 120 188 # PLAY
sleep 1.5
shot started
x mousemove_relative -- -60 0
sleep 0.3
x mousemove_relative -- 40 -20
sleep 0.3
x mousedown 1
mark
ticks0=$mark_ticks seconds0=$mark_seconds
for step in 30 -45 25 -10 60 -40 20 -30; do
    x mousemove_relative -- "$step" 0
    sleep 0.4
done
x mousemove_relative -- 5 10
sleep 0.5
mark
ticks1=$mark_ticks seconds1=$mark_seconds
x mouseup 1
# The field is seeded afresh each game, so fixed moves may hit nothing: then the button
# is held until something scores, or the table would take no name.
shot played
if [ "$(differing started.png played.png 80x8+0+0)" -eq 0 ]; then
    note "the fixed moves scored nothing; firing until something scores"
    fire_until_scored
fi
note "played $(awk -v a="$seconds0" -v b="$seconds1" 'BEGIN { printf "%.1f", b - a }') s with the button held"
# The game's clock kept its rate while recording: 500.08 ticks a second of real time,
# within 2 % over a few seconds on a busy machine.
awk -v t="$((ticks1 - ticks0))" -v a="$seconds0" -v b="$seconds1" \
    'BEGIN { r = t / (b - a); exit !(r > 490 && r < 510) }' ||
    fail "the tick rate while recording was $((ticks1 - ticks0)) ticks in $(awk -v a="$seconds0" -v b="$seconds1" 'BEGIN { print b - a }') s"
x key Escape
sleep 1
x key space
sleep 0.7
x type --delay 80 REC
x key Return
sleep 0.2
x key Return
sleep 0.5
x key Escape
sleep 0.7
click_at 280 188 # QUIT
game_ends 10 QUIT
[ "$(head -c 3 snarl.dat)" = REC ] ||
    fail "the session did not enter its name in snarl.dat (score $(od -An -tu4 -j80 -N4 snarl.dat | tr -d ' '))"
today=$(TZ=KIR-14 date +%-m/%-d/%y | awk -F/ '{ printf "%2d/%2d/%s", $1, $2, $3 }')
[ "$(dd if=snarl.dat bs=1 skip=200 count=8 2> /dev/null)" = "$today" ] ||
    fail "the table's date is not the player's day ($today)"
tail -1 session.rec | grep -q 'end 0$' || fail "the recording has no end line: $(tail -1 session.rec)"
note "recorded $(wc -c < session.rec) bytes, $(grep -vc '^file' session.rec) lines"

# ---- the replays ---------------------------------------------------------------------
replay() { # replay DIR: in a directory of its own, as a maintainer would
    mkdir "$1"
    (cd "$1" && "$SNARLWYRM_HEADLESS_EXE" --replay ../session.rec --frame-hashes hashes.txt \
        --speaker-log speaker.log > stdout.txt 2> stderr.txt)
    echo $? > "$1/status"
}
replay first
replay second
[ "$(cat first/status)" -eq $game_status ] ||
    fail "the replay ended with status $(cat first/status): $(cat first/stderr.txt)"
[ ! -s first/stderr.txt ] || fail "the replay complained: $(cat first/stderr.txt)"
cmp -s first/snarl.dat snarl.dat ||
    fail "the replay's snarl.dat differs from the window's: $(cmp first/snarl.dat snarl.dat)"
cmp -s first/stdout.txt game.out ||
    fail "the replay's standard output differs from the window's: $(diff first/stdout.txt game.out | head -10)"
cmp -s first/SNARL14.PIC SNARL14.PIC || fail "the replay's picture is not the recorded one"
# Every retrace the window passed showed what the replay shows at it.
cmp -s first/hashes.txt window-hashes.txt ||
    fail "the replay's screens part from the window's: $(cmp first/hashes.txt window-hashes.txt)"
for f in speaker.log hashes.txt stdout.txt snarl.dat; do
    cmp -s "first/$f" "second/$f" || fail "two replays of one recording differ in $f"
done
note "replayed: the same status, standard output and snarl.dat (score $(od -An -tu4 -j80 -N4 snarl.dat | tr -d ' ')); two replays alike ($(wc -l < first/speaker.log) speaker changes, $(wc -l < first/hashes.txt) lines of frame hashes)"
note "passed"
