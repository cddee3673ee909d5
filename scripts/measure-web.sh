#!/usr/bin/env bash
# Measures the web build in headless chromium at 1280 x 800 and 1920 x 1080, side by
# side with plain baselines: CPU on the title against a blank page and in play against a
# page that puts a 320 x 200 image on a canvas at every animation frame and draws it
# scaled once; ticks and retraces against 500.08 Hz and 70.086 Hz over SECONDS each; the
# sharpness of the scaling; the time from navigation to the first title frame online and
# offline; and the size of the download, raw, gzip -9, brotli and on the wire.
#
# Play is measured ROUNDS times, the plain page and the game taking turns, counting the
# page's renderer and the GPU process together (the compositor's share is there).
#
# The picture's looks to play in are LOOKS, comma-separated (sharp, integer, crt), each
# played in every round after the same plain page.
#
# usage: scripts/measure-web.sh [SECONDS] [ROUNDS] [LOOKS]   (default 30, 3 and sharp;
#        builds build-web first)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
rounds=${2:-3}
looks=${3:-sharp}
"$top/scripts/web.sh" --build-only > /dev/null
cd "$top/tests/web"
exec node measure.mjs "$top/build-web" "$seconds" "$rounds" "$looks"
