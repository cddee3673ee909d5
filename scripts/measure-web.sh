#!/usr/bin/env bash
# Measures the web build in headless chromium, side by side with a bare page that draws a
# 320 x 200 canvas at every animation frame: CPU on the title and in play, ticks and
# retraces against 500.08 Hz and 70.086 Hz over SECONDS each, the time from navigation
# to the first title frame, and the size of the download, raw, gzip -9 and brotli.
#
# usage: scripts/measure-web.sh [SECONDS]   (default 60; builds build-web first)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$top/scripts/web.sh" --build-only > /dev/null
cd "$top/tests/web"
exec node measure.mjs "$top/build-web" "$seconds"
