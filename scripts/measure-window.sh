#!/usr/bin/env bash
# Measures the SDL build on the title screen under a virtual X display: CPU use beside
# the bare minimal_window baseline, and the timer ticks and retraces against their exact
# rates (500.08 Hz and 70.086 Hz).
#
# usage: scripts/measure-window.sh [SECONDS] [BUILD_DIR]   (defaults: 60, ./build)
# Needs xvfb-run; BUILD_DIR must hold snarlwyrm, minimal_window and SNARL14.PIC.
set -euo pipefail
seconds=${1:-60}
build=$(cd "${2:-${BUILD_DIR:-build}}" && pwd)
for f in snarlwyrm minimal_window SNARL14.PIC; do
    [ -e "$build/$f" ] || { echo "measure-window: $build/$f is missing" >&2; exit 2; }
done
command -v xvfb-run > /dev/null || { echo "measure-window: needs xvfb-run (apt-get install xvfb)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/SNARL14.PIC" "$work/"

# Runs inside the virtual display: both programs side by side, CPU read from /proc over
# the same span once both have settled.
cat > "$work/inner.sh" << 'INNER'
set -u
build=$1 seconds=$2 work=$3
cd "$work"
SNARLWYRM_STATS=1 "$build/snarlwyrm" -notest \
    > game.out 2> game.err &
game=$!
"$build/minimal_window" > minimal.out 2> minimal.err &
minimal=$!
cpu() { awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null || echo 0; }
sleep 2 # start-up: the picture is decoded, the window opens
g0=$(cpu $game) m0=$(cpu $minimal) t0=$(date +%s.%N)
sleep "$seconds"
g1=$(cpu $game) m1=$(cpu $minimal) t1=$(date +%s.%N)
kill -TERM $game $minimal # SDL turns this into a close of the window
wait $game; echo "game_status=$?" > status
wait $minimal || true
hz=$(getconf CLK_TCK)
awk -v g0=$g0 -v g1=$g1 -v m0=$m0 -v m1=$m1 -v t0=$t0 -v t1=$t1 -v hz=$hz 'BEGIN {
    span = t1 - t0
    printf "span=%.3f game_cpu_percent=%.2f minimal_cpu_percent=%.2f\n", span,
        100 * (g1 - g0) / hz / span, 100 * (m1 - m0) / hz / span }' > cpu
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inner.sh" "$build" "$seconds" "$work"

stats=$(grep '^snarlwyrm stats:' "$work/game.err" || true)
minimal=$(grep '^minimal_window stats:' "$work/minimal.err" || true)
if [ -z "$stats" ]; then
    echo "measure-window: the game printed no figures; its standard error:" >&2
    cat "$work/game.err" >&2
    exit 1
fi
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
cpu=$(cat "$work/cpu")
game_seconds=$(field "$stats" game_rate_seconds)
ticks_hz=$(field "$stats" tick_hz)
retrace_hz=$(field "$stats" retrace_hz)
awk -v span="$(field "$cpu" span)" -v gcpu="$(field "$cpu" game_cpu_percent)" \
    -v mcpu="$(field "$cpu" minimal_cpu_percent)" -v gs="$game_seconds" -v th="$ticks_hz" \
    -v rh="$retrace_hz" -v presented="$(field "$stats" frames_presented)" \
    -v unchanged="$(field "$stats" frames_unchanged)" \
    -v underruns="$(field "$stats" audio_underruns)" \
    -v mframes="$(field "$minimal" frames)" -v mhz="$(field "$minimal" frame_hz)" \
    -v renderer="$(field "$minimal" renderer)" 'BEGIN {
    printf "Title screen for %.1f s under Xvfb (renderer: %s)\n", span, renderer
    printf "  CPU: game %.2f %%, minimal window %.2f %% (%s frames at %.3f Hz)\n", gcpu, mcpu,
        mframes, mhz
    printf "  timer: %.3f Hz over %.3f s at the game rate, exact 500.080 (%+.4f %%)\n", th, gs,
        100 * (th - 500.08) / 500.08
    printf "  retraces: %.3f Hz, exact 70.086 (%+.4f %%)\n", rh, 100 * (rh - 70.086) / 70.086
    printf "  frames presented %s, unchanged and skipped %s, audio underruns %s\n", presented,
        unchanged, underruns
}'
echo "  $stats"
echo "  $(cat "$work/status")"
