#!/usr/bin/env bash
# Plays the Windows build (snarlwyrm.exe) under Wine in a real window under a virtual X
# display, as scripts/e2e-window.sh plays the Linux one: the window's title and the title
# screen as the Linux headless runner shows it, a game started by a click on PLAY, fire
# until it scores, Esc, a name into the high-score table, QUIT; then the table kept in
# %APPDATA%\Snarlwyrm and found there at the next start (its Scores screen is the Linux
# runner's for the same table), with %APPDATA% in a folder whose name is not ASCII. The
# window's game is recorded (SNARLWYRM_RECORD), and the Linux runner replays the
# recording to the same table. Then a golden session watched (--watch, each play a fresh
# process) from a folder whose name is not ASCII, in the Windows window and in the Linux
# one, their sound through SDL's disk audio driver: each file holds the runner's speaker
# log's held notes for the session in their order and at their pitch (speaker_audio),
# where a slow host's stalls of the device lost or held some.
#
# usage: scripts/e2e-windows.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# SNARLWYRM_WINE_PREFIX names a Wine prefix to use (default: a new one in the scratch
# directory). Needs wine, Xvfb, xdotool and ImageMagick.
set -uo pipefail

tag=e2e-windows
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    [ $# -eq 2 ] || { echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
    export SNARLWYRM_WINDOWS_EXE=$(cd "$1" && pwd)/snarlwyrm.exe
    export SNARLWYRM_HEADLESS_EXE=$(cd "$2" && pwd)/snarlwyrm-headless
    export SNARLWYRM_PICTURE=$(cd "$2" && pwd)/SNARL14.PIC
    export SNARLWYRM_EXE=$(cd "$2" && pwd)/snarlwyrm SPEAKER_AUDIO=$(cd "$2" && pwd)/speaker_audio
    need_files "$SNARLWYRM_WINDOWS_EXE" "$SNARLWYRM_HEADLESS_EXE" "$SNARLWYRM_PICTURE" "$SNARLWYRM_EXE" "$SPEAKER_AUDIO"
    need_tools wine wineserver Xvfb xdotool import convert compare identify timeout
    run_inside 300
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
export WINEPREFIX=${SNARLWYRM_WINE_PREFIX:-$PWD/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start_x_server
wineboot -i > wineboot.log 2>&1 || fail "wineboot failed"
# The player's application data in a folder of a name that is not ASCII (nor in the ANSI
# code page), as a player's name makes it.
appdata='C:\users\Spieler Ω\Daten é'
for key in 'User Shell Folders' 'Shell Folders'; do
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\'"$key" /v AppData \
        /t REG_SZ /d "$appdata" /f > /dev/null 2>&1 || fail "cannot set %APPDATA% to $appdata"
done
wineserver -w
folder=$WINEPREFIX/drive_c/users/'Spieler Ω/Daten é/Snarlwyrm'
rm -rf "$folder"
# The program in a folder of its own, the title picture beside it, as the zip has them.
mkdir -p program
cp "$SNARLWYRM_WINDOWS_EXE" "$SNARLWYRM_PICTURE" program/

player_name=WIN
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
reference_game headless "$player_name"

start_game() { # start_game LOG [ENV...]: from another folder than the program's
    local log=$1
    shift
    (cd "$PWD" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/$log.raw" "$@" \
        wine program/snarlwyrm.exe -notest > "$log.out" 2> game.err) &
    game_pid=$!
}

# ---- the first start: a game, a name into the table ---------------------------------
# Recorded, to a name given from where the player is.
start_game first SNARLWYRM_RECORD=first.rec
find_window 30
title_is Snarlwyrm || fail "the window's title is \"$title\", not \"Snarlwyrm\""
note "window ${win_w}x$win_h at $win_x,$win_y, titled \"$title\""
title_shown 20
note "the title as the Linux runner shows it"
[ -s "$folder/SNARL14.PIC" ] && cmp -s "$folder/SNARL14.PIC" "$SNARLWYRM_PICTURE" ||
    fail "the title picture was not put into $appdata\\Snarlwyrm"

click_at 120 188
sleep 1
shot game
fire_until_scored game.png
note "a game started by a click, and fire scored"
ended_by_esc
x key space
sleep 1
x type --delay 120 "$player_name"
sleep 0.3
x key Return
sleep 0.3
x key Return
sleep 0.5
shot saved
[ "$(differing saved.png headless/saved.png 320x100+0+0)" -le 400 ] ||
    note "the table after the name differs from the Linux runner's in its scores (saved.png, headless/saved.png): another score"
x key Escape
sleep 1
click_at 280 188
game_ends 15 QUIT
[ -s "$folder/snarl.dat" ] || fail "no snarl.dat in $appdata\\Snarlwyrm ($(ls "$folder"))"
grep -q "$player_name" "$folder/snarl.dat" || fail "the name $player_name is not in $appdata\\Snarlwyrm\\snarl.dat"
note "the table with $player_name kept in $appdata\\Snarlwyrm"
# Nothing else made for it: a name of the folder read in the ANSI code page would be
# another folder beside the player's.
others=$(cd "$WINEPREFIX/drive_c/users" && ls -A | grep -vxF -e "$(id -un)" -e Public -e 'Spieler Ω')
[ -z "$others" ] || fail "the game made folders beside %APPDATA%'s: $others"
[ -s first.raw ] || fail "the disk audio driver got no sound"
# Some sound came through: a speaker that was never heard writes only silence. (The
# held-note check of the watched session below cannot hold this game's sound: its shots
# are changes of a few milliseconds each, and it has no note of 10 ms or more.)
loud=$(od -An -tf4 -w4 -v first.raw | awk '{ if ($1 > 0.01 || $1 < -0.01) n++ } END { print n + 0 }')
[ "$loud" -gt 1000 ] || fail "the sound written through the disk driver is silent ($loud loud samples)"
note "the sound: $(($(stat -c %s first.raw) / 4)) samples through SDL's disk driver, $loud of them loud"

# The recording replays on Linux to the very table the window saved.
cp "$folder/snarl.dat" kept.dat
[ -s first.rec ] || fail "the window's recording first.rec was not written where the player named it"
mkdir replayed
(cd replayed && "$SNARLWYRM_HEADLESS_EXE" --replay ../first.rec > out.txt 2> err.txt)
status=$?
[ $status -eq 0 ] || fail "the Linux runner's replay of the window's recording ended with status $status: $(head -3 replayed/err.txt)"
cmp -s replayed/snarl.dat kept.dat || fail "the window's recording replays to another table than the window saved (replayed/snarl.dat, kept.dat)"
note "the window's recording replays on Linux to the table the window saved"

# ---- the next start: the table found again ------------------------------------------
mkdir -p scores && cp "$SNARLWYRM_PICTURE" scores/SNARL14.PIC && cp kept.dat scores/snarl.dat
cat > scores/session.txt << SESSION
@500 move 200 188
+10 press left
+120 release left
+800 shot scores.png
+10 key esc
+500 move 280 188
+10 press left
+120 release left
SESSION
headless_run scores
start_game second
find_window 30
point_at 160 100
sleep 1
click_at 200 188
deadline=$(($(date +%s) + 10))
# A text screen: the title row and the first two places (the name kept) as the Linux
# runner shows them for the same table.
size=$(identify -format %wx%h scores/scores.png)
width=${size%x*}
until shot scores "$size" && text_like scores.png scores/scores.png "${width}x48+0+0"; do
    [ "$(date +%s)" -lt "$deadline" ] ||
        fail "the Scores screen of the next start is not the kept table's (scores.png, scores/scores.png)"
    sleep 0.2
done
note "the next start shows the kept table"
x key Escape
sleep 1
click_at 280 188
exited_in 15 || fail "QUIT did not end the second game"
game_pid=""
cmp -s kept.dat "$folder/snarl.dat" || fail "looking at the scores changed the table"
# The window's own recording of that session (no SNARLWYRM_RECORD named one), kept in
# %APPDATA%\Snarlwyrm\recordings, and nowhere else: not under a HOME of Unix's (C:\root),
# nor in a folder named by %APPDATA% read in the ANSI code page.
kept=$(find "$folder/recordings" -maxdepth 1 -name 'snarlwyrm-*.rec' 2> /dev/null)
[ "$(printf '%s\n' "$kept" | grep -c .)" = 1 ] ||
    fail "the second start's session is not the one recording in $appdata\\Snarlwyrm\\recordings: $(ls -A "$folder" "$folder/recordings" 2> /dev/null | paste -sd' ')"
[ -z "$(find "$WINEPREFIX/drive_c" -path '*/.local/share/snarlwyrm*' 2> /dev/null)" ] ||
    fail "recordings went under a HOME of Unix's: $(find "$WINEPREFIX/drive_c" -path '*/.local/share/snarlwyrm*' | head -3)"
others=$(cd "$WINEPREFIX/drive_c/users" && ls -A | grep -vxF -e "$(id -un)" -e Public -e 'Spieler Ω')
[ -z "$others" ] || fail "the game made folders beside %APPDATA%'s: $others"
if [ -n "$kept" ]; then
    mkdir kept-replayed
    (cd kept-replayed && "$SNARLWYRM_HEADLESS_EXE" --replay "$kept" > out.txt 2> err.txt) ||
        fail "the kept recording $(basename "$kept") does not replay on Linux: $(head -3 kept-replayed/err.txt)"
    note "the session kept as $appdata\\Snarlwyrm\\recordings\\$(basename "$kept"), replayed on Linux"
fi

# ---- a golden session watched, and its sound ------------------------------------------
golden=name-entry
recordings='Aufnahmen Ωmega é'
mkdir -p "$recordings" linux-watch
cp "$top/tests/golden/$golden.rec" "$recordings/$golden ü.rec"
cp "$SNARLWYRM_PICTURE" linux-watch/
mkdir speaker
(cd speaker && "$SNARLWYRM_HEADLESS_EXE" --replay "$top/tests/golden/$golden.rec" --speaker-log speaker.log > /dev/null 2>&1) ||
    fail "the Linux runner did not replay $golden"
# One window after the other (two at once on two cores stalled their sound devices): the
# Windows one from the folder the recording's name is given from, the Linux one from a
# player's folder.
(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/watch-windows.raw" \
    exec wine program/snarlwyrm.exe --watch "$recordings/$golden ü.rec" > watch-windows.out 2> watch-windows.err)
windows_status=$?
(cd linux-watch && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/../watch-linux.raw" \
    exec "$SNARLWYRM_EXE" --watch "../$recordings/$golden ü.rec" > ../watch-linux.out 2> ../watch-linux.err)
linux_status=$?
[ $windows_status -eq 0 ] || fail "the Windows window's watch of $golden ended with status $windows_status: $(head -3 watch-windows.err)"
[ $linux_status -eq 0 ] || fail "the Linux window's watch of $golden ended with status $linux_status: $(head -3 watch-linux.err)"
note "$golden watched in both windows from \"$recordings\""
for side in windows linux; do
    "$SPEAKER_AUDIO" speaker/speaker.log "watch-$side.raw" > "sound-$side.txt" ||
        fail "the $side window's sound is not the runner's speaker log for $golden: $(cat "sound-$side.txt")"
    note "the $side window's sound: $(grep -E 'held notes|not heard' "sound-$side.txt" | sed 's/^speaker_audio: //' | paste -sd';')"
done
wineserver -k 2> /dev/null
wineserver -w 2> /dev/null
note "passed"
