#!/usr/bin/env bash
# Builds the game for the browser into build-web/ and serves it on http://localhost:8000/.
# The generators of the fonts and the title picture run natively: they are built first in
# build-web/host, then the Emscripten build uses them.
#
# usage: scripts/web.sh [--build-only] [PORT]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
if [ "${1:-}" = --build-only ]; then
    build_only=1
    shift
fi
port=${1:-8000}
out=$top/build-web
jobs=${SNARLWYRM_JOBS:-$(nproc)}

"$top/scripts/install-deps.sh"
# Debian's Emscripten finds its JavaScript tools here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

echo "== the native generators (build-web/host)"
cmake -S "$top" -B "$out/host" -DCMAKE_BUILD_TYPE=Release -DSNARLWYRM_SDL=OFF \
    -DSNARLWYRM_TESTS=OFF -DSNARLWYRM_BENCHMARKS=OFF > /dev/null
cmake --build "$out/host" -j"$jobs" --target make_fonts make_title_picture

echo "== the page (build-web)"
emcmake cmake -S "$top" -B "$out/page" -DCMAKE_BUILD_TYPE=Release \
    -DSNARLWYRM_HOST_TOOLS="$out/host" -DSNARLWYRM_WERROR=ON > /dev/null
cmake --build "$out/page" -j"$jobs" --target snarlwyrm
for f in index.html index.js index.wasm index.data; do
    cp "$out/page/$f" "$out/$f"
done
echo "web: the page is in $out (index.html, index.js, index.wasm, index.data)"

[ $build_only -eq 1 ] && exit 0
echo "web: serving it on http://localhost:$port/ (Ctrl+C stops)"
cd "$out"
exec python3 -m http.server "$port" --bind 127.0.0.1
