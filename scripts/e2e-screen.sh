#!/usr/bin/env bash
# What the window shows around the game's picture, in a real window under a virtual X
# display without a window manager: fullscreen asked for where nobody carries it out
# leaves the window as it was, and the picture keeps the window's scale.
#
# usage: scripts/e2e-screen.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm, snarlwyrm-headless and SNARL14.PIC; SNARLWYRM_EXE,
# SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them elsewhere. Needs Xvfb, xdotool
# and ImageMagick (scripts/install-deps.sh). The scratch directory is kept, with its
# screenshots, when a check fails.
set -uo pipefail

tag=e2e-screen
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool import convert compare identify timeout
    run_inside 150
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
reference_game headless BOT

# f12_done N: F12 wrote snarlwyrm-000N.png: every key before it has been taken.
f12_done() {
    local deadline=$(($(date +%s) + 5))
    until [ -s "snarlwyrm-000$1.png" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "F12 wrote no snarlwyrm-000$1.png"
        sleep 0.05
    done
}
# pointer_moved_to_centre: the pointer taken away from the centre and back, so that the
# picture looked at comes after every key pressed before.
pointer_moved_to_centre() {
    point_at 40 40
    local deadline=$(($(date +%s) + 5))
    until shot away && [ "$(differing away.png headless/title.png 24x24+152+92)" -gt 0 ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the pointer does not leave the centre (away.png)"
        sleep 0.1
    done
    point_at 160 100
}

# start_game [VAR=VALUE...]: the game in the window with those variables, at its title.
start_game() {
    env "$@" SDL_AUDIODRIVER=dummy "$SNARLWYRM_EXE" -notest > game.out 2> game.err &
    game_pid=$!
    find_window
    point_at 160 100
    local deadline=$(($(date +%s) + 10))
    until shot title && title_ok title.png; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "no title as the headless runner shows it (title.png)"
        sleep 0.1
        point_at 160 100
    done
}
title_ok() { [ "$(differing "$1" headless/title.png)" -le 64 ]; }
# end_game: Esc at the title ends it with status 0.
end_game() {
    x key Escape
    exited_in 5 || fail "Esc at the title did not end the game"
    wait "$game_pid" || fail "the game exited with status $?"
    game_pid=""
}

# ---- fullscreen with no window manager -------------------------------------------------
# SDL takes the window for the desktop's size at once; nobody makes it so, and the picture
# must keep the window's own scale (not a quarter of it). Drawn by the CPU into the
# window's pixels, and through OpenGL, which counts its rows from the bottom.
for renderer in surface opengl; do
    rm -f snarlwyrm-0*.png
    if [ $renderer = opengl ]; then start_game SDL_RENDER_DRIVER=opengl; else start_game; fi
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

note "passed ($shots screenshots)"
