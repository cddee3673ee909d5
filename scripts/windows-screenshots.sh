#!/usr/bin/env bash
# Takes the Windows window's pictures in docs/screenshots again (docs/screenshots/README.md
# says what each shows): snarlwyrm.exe of the Windows build (scripts/windows.sh) under Wine,
# in a window on a private X display with no window manager, as scripts/e2e-windows.sh
# plays it, its application data in a Wine prefix of its own: the window as `import`
# takes it on the title, and 2.5 s into a game started by a click on PLAY.
#
# usage: scripts/windows-screenshots.sh [WINDOWS_BUILD_DIR [OUT_DIR]]
#        (default build-windows/game and docs/screenshots)
# WINDOWS_BUILD_DIR must hold snarlwyrm.exe; the title picture is the Linux build's
# (BUILD_DIR, default build). Needs wine, Xvfb, xdotool and ImageMagick
# (scripts/install-deps.sh). A docs tool, not a test: the test command does not run it.
set -uo pipefail

tag=windows-screenshots
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    exe=$(cd "${1:-$top/build-windows/game}" 2> /dev/null && pwd)/snarlwyrm.exe
    need_build "${BUILD_DIR:-$top/build}"
    export SNARLWYRM_WINDOWS_EXE=$exe SNARLWYRM_PICTURE=${SNARLWYRM_PICTURE:-$build/SNARL14.PIC}
    need_files "$SNARLWYRM_WINDOWS_EXE" "$SNARLWYRM_PICTURE"
    need_tools wine wineboot wineserver Xvfb xdotool import convert identify timeout
    out=${2:-$top/docs/screenshots}
    mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
    run_inside 240 "$out"
    exit
fi

cd "$2" || exit 2
out=$3
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
export WINEPREFIX=$PWD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start_x_server
wineboot -i > wineboot.log 2>&1 || fail "wineboot failed: $(tail -5 wineboot.log)"
stop_wine() { wineserver -k 2> /dev/null; }
trap 'stop_wine; cleanup' EXIT
# The program in a folder of its own, the title picture beside it, as the zip has them.
mkdir -p program
cp "$SNARLWYRM_WINDOWS_EXE" "$SNARLWYRM_PICTURE" program/
(exec env SDL_AUDIODRIVER=dummy wine program/snarlwyrm.exe -notest > game.out 2> game.err) &
game_pid=$!
find_window 60
note "window ${win_w}x$win_h"

# take NAME: the window as it shows now, into OUT/windows-NAME.png.
take() {
    timeout 5 import -window "$win" "raw-$1.png" 2> /dev/null || fail "cannot take the window ($1)"
    convert "raw-$1.png" -strip "$out/windows-$1.png" || fail "cannot keep $1"
    echo "$tag: $out/windows-$1.png"
}
colours() { identify -format '%k' "$1" 2> /dev/null || echo 0; }

# The title: the window's picture drawn (its sky, creatures and buttons: many colours).
point_at 160 100
deadline=$(($(date +%s) + 30))
until timeout 5 import -window "$win" raw-title.png 2> /dev/null && [ "$(colours raw-title.png)" -gt 32 ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the title was not drawn within 30 s (raw-title.png)"
    sleep 0.3
    point_at 160 100
done
sleep 1
take title
click_at 120 188 # PLAY
sleep 1
x mousedown 1 # fire while the game goes on
sleep 1.5
x mouseup 1
take play
[ "$(differing raw-title.png raw-play.png)" -gt 10000 ] ||
    fail "the picture after PLAY is the title's (raw-play.png): no game started"
x key Escape
sleep 1
echo "$tag: done"
