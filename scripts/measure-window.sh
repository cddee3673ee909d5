#!/usr/bin/env bash
# Measures the SDL build in a real window under a virtual X display, in one run:
#   - CPU use on the title screen (still, then a short span with the pointer moving) and
#     in play at level 1, each beside the bare minimal_window presenting the same size at
#     the same rate;
#   - timer ticks, retraces and presented frames counted over each span against the
#     exact rates (500.08 Hz, 70.086 Hz);
#   - the time from an input event to the first presented frame that shows it, as two
#     bounds: from the moment the event was taken from the queue, and from the look at
#     the queue before (the event came in between);
#   - the time from the launch to the first title frame;
#   - peak memory; audio underruns and late speaker changes (SDL's disk audio driver
#     stands in for a sound card unless SDL_AUDIODRIVER is set).
# Play is started as a player would: a click on the play zone (press, 100 ms, release),
# then the shooter swept left and right by relative motion with the fire button held.
#
# usage: scripts/measure-window.sh [SECONDS] [BUILD_DIR]   (defaults: 60 per span, ./build)
# Needs xvfb-run and xdotool; BUILD_DIR must hold snarlwyrm, minimal_window and SNARL14.PIC.
set -euo pipefail
seconds=${1:-60}
build=$(cd "${2:-${BUILD_DIR:-build}}" && pwd)
for f in snarlwyrm minimal_window SNARL14.PIC; do
    [ -e "$build/$f" ] || { echo "measure-window: $build/$f is missing" >&2; exit 2; }
done
for tool in xvfb-run xdotool; do
    command -v $tool > /dev/null ||
        { echo "measure-window: needs $tool (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/SNARL14.PIC" "$work/"

cat > "$work/inner.sh" << 'INNER'
set -u
build=$1 seconds=$2 work=$3
cd "$work"
# The game's settings of this run alone; a count is a mickey at the default window.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/snarlwyrm"
echo 'mouse_speed = 3' > "$XDG_CONFIG_HOME/snarlwyrm/settings.ini"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=/dev/null
now() { date +%s.%N; }
cpu() { awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null || echo 0; }
marks=0
# A line of the game's figures, and the minimal window's CPU at the same moment.
mark() {
    kill -USR1 $game
    marks=$((marks + 1))
    for _ in $(seq 100); do
        [ "$(grep -c '^snarlwyrm mark:' game.err)" -ge $marks ] && break
        sleep 0.01
    done
    echo "minimal mark=$marks cpu_ticks=$(cpu $minimal) at=$(now)" >> minimal.marks
}

date +%s%N > launch_ns
SNARLWYRM_STATS=1 "$build/snarlwyrm" -notest > game.out 2> game.err &
game=$!
sleep 2 # the title is up long before this
"$build/minimal_window" > minimal.out 2> minimal.err &
minimal=$!
# Side by side, so that neither covers the other.
window=$(xdotool search --sync --name '^Snarlwyrm( - .*)?$' | head -1)
xdotool windowmove --sync "$window" 0 0
xdotool windowmove --sync "$(xdotool search --sync --name '^minimal window$' | head -1)" 1000 0
xdotool windowfocus --sync "$window" # the game, not the window opened after it, has the keys
sleep 1
# The window is 960 x 720 (three times 320 x 240): the play zone is x 80-159, y 176-199
# of the 320 x 200 screen.
xdotool mousemove --window "$window" 300 400

mark # the title screen
sleep "$seconds"
mark

# The pointer moving over the title, for the menu's time from input to picture.
short=$(( seconds < 10 ? seconds : 10 ))
(
    moves=$(for i in $(seq 50); do printf 'mousemove --window %s %d %d sleep 0.02 ' "$window" $((200 + 8 * i)) $((300 + 4 * i)); done)
    while [ ! -e stop_pointer ]; do eval "xdotool $moves"; done
) &
pointer=$!
mark
sleep "$short"
mark
touch stop_pointer
wait $pointer

xdotool mousemove --window "$window" 360 677 mousedown 1 sleep 0.1 mouseup 1
sleep 2 # the level is laid out
xdotool mousedown 1
# Sweeps of the shooter, one xdotool per sweep: 40 steps of 6 mickeys 10 ms apart.
(
    sweep() { for _ in $(seq 40); do printf 'mousemove_relative -- %s %s sleep 0.01 ' "$1" "$2"; done; }
    right=$(sweep 6 0) left=$(sweep -6 0)
    while [ ! -e stop ]; do
        eval "xdotool $right"
        eval "xdotool $left"
    done
) &
mover=$!
sleep 1
mark # in play
sleep "$seconds"
mark
touch stop
wait $mover
xdotool mouseup 1
kill -TERM $game $minimal # SDL turns this into a close of the window
wait $game; echo "game_status=$?" > status
wait $minimal || true
getconf CLK_TCK > clk_tck
INNER

xvfb-run -a -s "-noreset -screen 0 2000x800x24" bash "$work/inner.sh" "$build" "$seconds" "$work"

cd "$work"
if ! grep -q '^snarlwyrm stats:' game.err; then
    echo "measure-window: the game printed no figures; its standard error:" >&2
    cat game.err >&2
    exit 1
fi
# key=value fields of every figure line, one per line: "<line id> <key> <value>".
{
    awk '/^snarlwyrm mark:/ { for (i = 3; i <= NF; ++i) { split($i, kv, "="); print "g" $3, kv[1], kv[2] } }' game.err | sed 's/^gn=/g/'
    awk '/^snarlwyrm stats:/ { for (i = 3; i <= NF; ++i) { split($i, kv, "="); print "stats", kv[1], kv[2] } }' game.err
    awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); print "m" substr($2, 6), kv[1], kv[2] } }' minimal.marks
    awk '/^minimal_window stats:/ { for (i = 3; i <= NF; ++i) { split($i, kv, "="); print "mstats", kv[1], kv[2] } }' minimal.err
    echo "launch ns $(cat launch_ns)"
    echo "clk tck $(cat clk_tck)"
} > figures

awk '
{ v[$1 "." $2] = $3 }
function span(a, b, title, play,    s, ticks, ret, seen, fr, cpu, mcpu, n, lat) {
    s = v["g" b ".seconds"] - v["g" a ".seconds"]
    ticks = v["g" b ".ticks"] - v["g" a ".ticks"]
    seen = v["g" b ".retraces_seen"] - v["g" a ".retraces_seen"]
    fr = v["g" b ".frames_presented"] - v["g" a ".frames_presented"]
    cpu = 100 * (v["g" b ".cpu_seconds"] - v["g" a ".cpu_seconds"]) / s
    mcpu = 100 * (v["m" b ".cpu_ticks"] - v["m" a ".cpu_ticks"]) / v["clk.tck"] / (v["m" b ".at"] - v["m" a ".at"])
    n = v["g" b ".input_events_shown"] - v["g" a ".input_events_shown"]
    lat = n ? (v["g" b ".input_latency_total_ms"] - v["g" a ".input_latency_total_ms"]) / n : 0
    least = n ? (v["g" b ".input_latency_total_least_ms"] - v["g" a ".input_latency_total_least_ms"]) / n : 0
    rate = (v["g" b ".audio_samples"] - v["g" a ".audio_samples"]) / s
    printf "%s, %.1f s%s\n", title, s, (play && v["g" b ".playing"] != 1) ? " (NOT IN PLAY at the end)" : ""
    printf "  CPU: game %.2f %%, minimal window %.2f %% (ratio %.2f)\n", cpu, mcpu, (mcpu > 0 ? cpu / mcpu : 0)
    printf "  ticks      %7d, exact %9.1f (%+.3f %%)\n", ticks, 500.08 * s, 100 * (ticks / (500.08 * s) - 1)
    printf "  retraces   %7d, exact %9.1f (%+.3f %%)\n", seen, 70.086 * s, 100 * (seen / (70.086 * s) - 1)
    if (play)
        printf "  presented  %7d, exact %9.1f (%+.3f %%), %.2f to %.2f ms apart\n", fr, 70.086 * s, 100 * (fr / (70.086 * s) - 1), v["g" b ".shortest_gap_ms"], v["g" b ".longest_gap_ms"]
    else
        printf "  presented  %7d (a still picture is not presented again)\n", fr
    printf "  input to picture: %d events, mean %.2f to %.2f ms, max %.2f to %.2f ms (one frame: 14.27 ms)\n", n, least, lat, v["g" b ".input_latency_max_least_ms"], v["g" b ".input_latency_max_ms"]
    printf "  audio: %d underruns, %d late speaker changes; the device took %.1f samples a second (48000 asked)\n", v["g" b ".audio_underruns"] - v["g" a ".audio_underruns"], v["g" b ".late_speaker_changes"] - v["g" a ".late_speaker_changes"], rate
}
END {
    printf "Snarlwyrm in a 960 x 720 window under Xvfb (renderer: %s, audio: %s)\n", v["mstats.renderer"], v["stats.audio"]
    span(1, 2, "Title screen, still", 0)
    span(3, 4, "Title screen, the pointer moving", 0)
    span(5, 6, "In play at level 1", 1)
    printf "Start to first title frame: %.1f ms from launch (%.1f ms on the game clock)\n", (v["stats.first_title_wall_ns"] - v["launch.ns"]) / 1e6, v["stats.first_title_ms"]
    printf "Peak memory: game %d KB, minimal window %d KB\n", v["stats.peak_rss_kb"], v["mstats.peak_rss_kb"]
    printf "Minimal window: %d frames at %.3f Hz\n", v["mstats.frames"], v["mstats.frame_hz"]
    printf "Whole run: %d audio underruns, %d late speaker changes\n", v["stats.audio_underruns"], v["stats.late_speaker_changes"]
}' figures
grep '^snarlwyrm stats:' game.err | sed 's/^/  /'
echo "  $(cat status)"
