#!/usr/bin/env bash
# A settings file that is no settings file, under a virtual X display: a named pipe, a
# link to /dev/zero, a sparse file of 3 GiB. The game starts with the defaults and says
# why, each `]` on the title is refused with a message at once (no wait on the pipe, no
# reading of the device or the huge file), the window keeps answering, the game ends as
# asked, the file is left as it was, and the whole run stays within a time and a memory
# limit.
#
# usage: scripts/e2e-settings.sh [BUILD_DIR]   (default: ./build)
# BUILD_DIR must hold snarlwyrm and SNARL14.PIC; SNARLWYRM_EXE and SNARLWYRM_PICTURE name
# them elsewhere. Needs Xvfb and xdotool (scripts/install-deps.sh). The scratch directory
# is kept when a check fails.
set -uo pipefail

tag=e2e-settings
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    . "$top/scripts/lib/outer.sh"
    need_build "${1:-}"
    need_game
    need_tools Xvfb xdotool timeout truncate mkfifo ldd
    run_inside 150
    exit
fi

cd "$2" || exit 2
# shellcheck source=lib/xsession.sh
. "$top/scripts/lib/xsession.sh"
start_x_server
cp "$SNARLWYRM_PICTURE" SNARL14.PIC
settings=$XDG_CONFIG_HOME/snarlwyrm/settings.ini

# The game's address space is held to 1 GiB (reading the device or the huge file whole
# went past it); the address sanitizer's build reserves far more than that for itself, so
# it is run without the limit.
limit="ulimit -v 1048576"
ldd "$SNARLWYRM_EXE" | grep -q libasan && limit=true

# in_err TEXT [SECONDS]: the game's standard error has TEXT within SECONDS (default 5).
in_err() {
    local deadline=$(($(date +%s) + ${2:-5}))
    until grep -qF -- "$1" game.err; do
        alive || fail "the game ended: waiting for \"$1\""
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# play_with WHAT START SAVE: the game started with settings.ini as WHAT has made it, says
# START about it, and SAVE at each `]`.
play_with() {
    local what=$1 start=$2 save=$3 before after
    note "---- settings.ini: $what"
    before=$(stat -c '%F %s' "$settings")
    (eval "$limit" && SDL_AUDIODRIVER=dummy exec "$SNARLWYRM_EXE" -notest) > game.out 2> game.err &
    game_pid=$!
    find_window
    in_err "snarlwyrm: $settings: $start" || fail "the start did not say \"$start\""
    note "the game started with the defaults: $(head -1 game.err)"
    sleep 1 # the title
    x key bracketright
    in_err "snarlwyrm: $settings: not saved ($save); the mouse speed is kept until the game ends" ||
        fail "] was not refused as it should be"
    title_is "Snarlwyrm - Mouse speed 1.1  ([ slower, ] faster)" || fail "the title says \"$title\" after ]"
    x key bracketright
    title_is "Snarlwyrm - Mouse speed 1.25  ([ slower, ] faster)" ||
        fail "the window stopped answering after the first ]: its title says \"$title\""
    [ "$(grep -c 'not saved' game.err)" -eq 2 ] || fail "the second ] was not refused as the first"
    note "] twice: refused at once each time (\"$save\"), the window answering"
    quit_by_keys
    after=$(stat -c '%F %s' "$settings")
    [ "$after" = "$before" ] || fail "settings.ini was $before and is $after now"
    [ "$(ls -A "$XDG_CONFIG_HOME/snarlwyrm")" = settings.ini ] ||
        fail "the save left files beside settings.ini: $(ls -A "$XDG_CONFIG_HOME/snarlwyrm")"
    rm -f "$settings"
}

rm -f "$settings"
mkfifo "$settings"
play_with "a named pipe nothing writes to" "not a regular file; using the defaults" \
    "Not a regular file"
ln -s /dev/zero "$settings"
play_with "a link to /dev/zero" "not a regular file; using the defaults" "Not a regular file"
truncate -s 3G "$settings"
play_with "a sparse file of 3 GiB" \
    "cannot be read (Larger than 65536 bytes); using the defaults" "Larger than 65536 bytes"
note "passed"
