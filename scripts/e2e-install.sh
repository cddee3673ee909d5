#!/usr/bin/env bash
# Plays the installed game as a player who installed it would: `cmake --install` under a
# prefix of its own, then the installed snarlwyrm command started under a virtual X
# display from an unrelated directory, with HOME and XDG_DATA_HOME in a scratch
# directory. The title shows as the headless runner shows it, the window carries the
# icon, a game with a name entry puts the score into $XDG_DATA_HOME/snarlwyrm/snarl.dat,
# and QUIT ends with status 0. Then the game is installed again under another prefix and
# the first one removed, as an upgrade would move it: the second start finds the picture
# anew and the scores where they were, the best score on the status line.
#
# usage: scripts/e2e-install.sh [BUILD_DIR]   (default: ./build)
# Needs Xvfb, xdotool, xprop and ImageMagick (scripts/install-deps.sh installs them).
# Everything is done in a scratch directory; it is kept, with the screenshots, when a
# check fails.
set -uo pipefail

tag=e2e-install
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    export SNARLWYRM_HEADLESS_EXE=$build/snarlwyrm-headless SNARLWYRM_PICTURE=$build/SNARL14.PIC
    need_files "$build/snarlwyrm" "$build/snarlwyrm-headless" "$build/SNARL14.PIC"
    need_tools Xvfb xdotool xprop import convert compare timeout
    run_inside 150 "$build"
    exit
fi

# ---- the run ------------------------------------------------------------------------
work=$2 build=$3
cd "$work" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"

prefix=$work/first
cmake --install "$build" --prefix "$prefix" > install.log 2>&1 ||
    fail "cmake --install failed: $(cat install.log)"
home=$work/home
data=$home/data
game_dir=$data/snarlwyrm
mkdir -p "$home" elsewhere
player_name=BOT

# ---- what the headless runner shows -------------------------------------------------
# A game from the title to its name entry, and, with the table that game saved, the
# status line of the next game.
reference_game headless "$player_name"

# start NAME PREFIX: the installed command of PREFIX, from the unrelated directory, as the
# player's own session would start it.
start() {
    (cd elsewhere && exec env HOME="$home" XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy \
        "$2/bin/snarlwyrm" -notest > "$work/$1.out" 2> "$work/game.err") &
    game_pid=$!
}
status_line_ok() { [ "$(differing "$1" "$2" 320x8+0+0)" -eq 0 ]; }
wait_game() { # NAME REFERENCE: a game has started, its status line as the reference's
    local deadline=$(($(date +%s) + 5))
    until shot "$1" && status_line_ok "$1.png" "$2"; do
        [ "$(date +%s)" -lt "$deadline" ] ||
            fail "no game with the status line of $2: $(differing "$1.png" "$2" 320x8+0+0) pixels differ ($1.png)"
        sleep 0.1
    done
}
quit() { # at the title: QUIT, and the game ends with status 0
    click_at 280 188
    game_ends 5 "a click on QUIT"
}

# ---- 1. the first start --------------------------------------------------------------
start_x_server
start first "$prefix"
find_window
title_shown 10 title
note "the installed command shows the title"

# The window's icon is the 64 x 64 desktop icon, pixel for pixel (_NET_WM_ICON holds the
# width, the height, then one ARGB number a pixel), and its class is the one the desktop
# entry names, so that a dock puts the window under the entry's icon.
xprop -id "$win" -notype -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON |
    sed 's/^_NET_WM_ICON=//' | tr ',' '\n' | tr -d ' ' | grep -v '^$' > icon-window.txt
{
    echo 64
    echo 64
    convert "$prefix/share/icons/hicolor/64x64/apps/snarlwyrm.png" -depth 8 rgba:- | od -An -v -tu1 -w4 |
        awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'
} > icon-file.txt
cmp -s icon-window.txt icon-file.txt ||
    fail "the window's icon is not the 64 x 64 icon ($(head -c 60 icon-window.txt | tr '\n' ' ')...)"
wm_class=$(xprop -id "$win" -notype WM_CLASS | sed -n 's/^WM_CLASS = "\([^"]*\)", "\([^"]*\)"$/\2/p')
desktop_class=$(sed -n 's/^StartupWMClass=//p' "$prefix"/share/applications/*.desktop)
[ -n "$wm_class" ] && [ "$wm_class" = "$desktop_class" ] ||
    fail "the window's class \"$wm_class\" is not the desktop entry's \"$desktop_class\""
# The command gives its process over to the game, so what the session started is the game.
window_pid=$(xprop -id "$win" -notype _NET_WM_PID | sed -n 's/^_NET_WM_PID = //p')
[ "$window_pid" = "$game_pid" ] ||
    fail "the window belongs to process ${window_pid:-none}, not to the process started ($game_pid)"
note "the window carries the icon; its class $wm_class is the desktop entry's; the command became the game"

# A game: fire until the score moves, Esc, a key, a name.
click_at 120 188
wait_game game headless/game.png
fire_until_scored
ended_by_esc
x key space
# The table's headings and the rows below the new entry, as the headless runner shows them.
names_ok() {
    text_like "$1" headless/names.png 640x48+0+0 && text_like "$1" headless/names.png 640x304+0+64
}
deadline=$(($(date +%s) + 5))
until shot names 640x400 && names_ok names.png; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no high-score name entry (names.png, headless/names.png)"
    sleep 0.1
done
x type --delay 60 "$player_name"
x key Return
sleep 0.1
x key Return
deadline=$(($(date +%s) + 5))
until [ "$(head -c 3 "$game_dir/snarl.dat" 2> /dev/null)" = "$player_name" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "$game_dir/snarl.dat does not hold the name $player_name"
    sleep 0.1
done
saved_score=$(od -An -tu4 -j80 -N4 "$game_dir/snarl.dat" | tr -d ' ')
[ "${saved_score:-0}" -gt 0 ] || fail "the saved score is ${saved_score:-missing}"
note "a game with a name entry: $player_name, $saved_score points in \$XDG_DATA_HOME/snarlwyrm/snarl.dat"
x key Escape
title_shown 10 title2
quit
[ -z "$(ls -A elsewhere)" ] || fail "the game wrote into the directory it was started from: $(ls -A elsewhere)"
[ "$(readlink "$game_dir/SNARL14.PIC")" = "$prefix/share/snarlwyrm/SNARL14.PIC" ] ||
    fail "$game_dir/SNARL14.PIC is not a link to the installed picture"
note "QUIT: status 0; nothing written where the command was started"

# ---- 2. moved by an upgrade, started again -------------------------------------------
# The scores that game saved, in a game started from the title: the status line's best.
mkdir -p headless2
cp "$build/SNARL14.PIC" headless2/
cp "$game_dir/snarl.dat" headless2/
cat > headless2/session.txt << EOF
@500 move 120 188
+10 press left
+120 release left
+500 shot game.png
+10 key esc
+300 key space
+500 move 280 188
+10 press left
+120 release left
EOF
headless_run headless2
status_line_ok headless2/game.png headless/game.png &&
    fail "the saved score does not show on the headless runner's status line (headless2/game.png)"

upgraded=$work/second
cmake --install "$build" --prefix "$upgraded" > install2.log 2>&1 ||
    fail "the second cmake --install failed: $(cat install2.log)"
rm -rf "$prefix"
start second "$upgraded"
find_window
title_shown 10 title3
[ "$(readlink "$game_dir/SNARL14.PIC")" = "$upgraded/share/snarlwyrm/SNARL14.PIC" ] ||
    fail "the second start did not link the new installation's picture"
click_at 120 188
wait_game game2 headless2/game.png
note "started again after the move: the title, and the best score $saved_score on the status line"
x key Escape
sleep 0.5
x key space
title_shown 10 title4
quit
[ "$(head -c 3 "$game_dir/snarl.dat")" = "$player_name" ] || fail "the second game lost the table"
note "passed ($shots screenshots)"
