#!/usr/bin/env bash
# A new entry is dated with the day of the moment it is made, even when the game stood
# still over midnight: in the real window under a virtual X display, in a time zone
# chosen so that the local day ends during the run, a game is played until it scores and
# ended; while it waits for a key the focus goes to a second window (the machine stands
# still) until the local day has changed; back in the window the name is entered. The
# entry in snarl.dat carries the new day. The session's recording, replayed headless,
# gives the same entry.
#
# usage: scripts/e2e-midnight.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless, minimal_window and SNARL14.PIC;
# SNARLWYRM_EXE, SNARLWYRM_HEADLESS_EXE, SNARLWYRM_SECOND_WINDOW and SNARLWYRM_PICTURE
# name them elsewhere. Needs Xvfb, xdotool and ImageMagick (scripts/install-deps.sh).
set -uo pipefail

tag=e2e-midnight
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_second_window
    need_tools Xvfb xdotool import convert compare timeout dd
    run_inside 170
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC

# A zone in which the local day ends `lead` seconds from now. POSIX counts a zone's
# distance from UTC westward.
lead=50
now=$(date -u +%s)
east=$(((86400 - lead - now % 86400) % 86400))
[ $east -gt 43200 ] && east=$((east - 86400))
west=$((-east)) sign=+
[ $west -lt 0 ] && sign=- west=$((-west))
TZ=$(printf 'MID%s%02d:%02d:%02d' $sign $((west / 3600)) $((west % 3600 / 60)) $((west % 60)))
export TZ
# The date as the game writes it: month, day and year, each in two places.
dos_date() {
    local m d y
    read -r m d y <<< "$(date +'%m %d %y')"
    printf '%2d/%2d/%2d' $((10#$m)) $((10#$d)) $((10#$y))
}
day_at_start=$(dos_date)
note "TZ=$TZ: it is $(date +'%F %T') there, midnight in $lead s"

SDL_AUDIODRIVER=dummy SNARLWYRM_RECORD=game.rec "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
game_pid=$!
find_window
sleep 1
click_at 120 188 # PLAY
sleep 1.5
fire_until_scored
ended_by_esc
note "the game ended at $(date +%T) local time; it waits for a key"
[ "$(dos_date)" = "$day_at_start" ] ||
    fail "the game took until after midnight to end: nothing was left to test (raise lead)"

focus_second_window 120
while [ "$(dos_date)" = "$day_at_start" ]; do
    sleep 0.5
done
sleep 2
day_of_entry=$(dos_date)
note "away over midnight: back at $(date +'%F %T') local time"
x windowfocus --sync "$win"
sleep 0.5
x key space
sleep 1
x type --delay 60 MID
x key Return
sleep 0.1
x key Return
sleep 1
stored=$(dd if=snarl.dat bs=1 skip=200 count=8 2> /dev/null)
name=$(head -c 3 snarl.dat)
x key Escape
sleep 0.5
x key Escape # the title: quit
game_ends 10 "Esc at the title"
kill -TERM "$second_pid" 2> /dev/null
[ "$name" = MID ] || fail "snarl.dat does not hold the entry first (\"$name\")"
[ "$stored" = "$day_of_entry" ] ||
    fail "the entry is dated \"$stored\"; the day of the entry is \"$day_of_entry\" (the day at the start \"$day_at_start\")"
note "the entry is dated \"$stored\", the local day of the entry (the game started on \"$day_at_start\")"

mkdir replay && cd replay || fail "cannot make replay/"
TZ=UTC "$SNARLWYRM_HEADLESS_EXE" --replay ../game.rec > stdout.txt 2> stderr.txt ||
    fail "the replay failed: $(cat stderr.txt)"
replayed=$(dd if=snarl.dat bs=1 skip=200 count=8 2> /dev/null)
[ "$replayed" = "$stored" ] || fail "the replay dates the entry \"$replayed\", the game \"$stored\""
note "the replay gives the same date; passed"
