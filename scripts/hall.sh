#!/usr/bin/env bash
# The hall of fame on this machine: builds the page (scripts/web.sh --build-only) and the
# server with its runner (build-hall/), and serves both on http://localhost:8080/ with the
# store in build-hall/hall.db (SQLite) and two workers that verify what is sent.
#
# usage: scripts/hall.sh [PORT] [-- SERVER-OPTIONS]      (snarlwyrm-hall --help lists them)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
port=8080
if [ $# -gt 0 ] && [ "$1" != -- ]; then port=$1; shift; fi
[ "${1:-}" = -- ] && shift
jobs=${SNARLWYRM_JOBS:-$(nproc)}
"$top/scripts/web.sh" --build-only
out=$top/build-hall
echo "== the hall's server and runner (build-hall)"
cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=Release -DSNARLWYRM_SDL=OFF -DSNARLWYRM_TESTS=OFF \
    -DSNARLWYRM_BENCHMARKS=OFF -DSNARLWYRM_HALL=ON > /dev/null
cmake --build "$out" -j"$jobs" --target snarlwyrm-hall snarlwyrm-headless
exec "$out/snarlwyrm-hall" --listen "127.0.0.1:$port" --database "$out/hall.db" \
    --web "$top/build-web" --workers 2 "$@"
