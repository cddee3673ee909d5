#!/usr/bin/env bash
# Builds the game for the browser into build-web/ and serves it on http://localhost:8000/,
# each file compressed as the browser asks (brotli or gzip). The generators of the fonts,
# the scripts' names, the title picture and the icons run natively: they are built first
# in build-web/host, then the Emscripten build uses them.
#
# The site: index.html, index.js, index.wasm, index.data (the page), snarlwyrm.html (the
# same page in one file, which also opens from a folder), manifest.webmanifest and
# icons/ (to install it), and sw.js (the service worker that keeps it for offline play,
# with the version of these files written into it).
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
cmake --build "$out/host" -j"$jobs" --target make_fonts make_page_names make_title_picture make_icons

echo "== the page (build-web)"
emcmake cmake -S "$top" -B "$out/page" -DCMAKE_BUILD_TYPE=Release \
    -DSNARLWYRM_HOST_TOOLS="$out/host" -DSNARLWYRM_WERROR=ON > /dev/null
cmake --build "$out/page" -j"$jobs" --target snarlwyrm snarlwyrm-single
files="index.html index.js index.wasm index.data snarlwyrm.html"
for f in $files; do
    cp "$out/page/$f" "$out/$f"
done
mkdir -p "$out/icons"
"$out/host/tools/make_icons" "$out/icons" "$out/host/window_icon_unused.cpp"
"$out/host/tools/make_icons" --page "$out/icons"
cp "$top/machine/web/manifest.webmanifest" "$out/"
# What the service worker keeps: the page and what installs it (the one-file page is for
# saving, and is fetched only when asked for).
site="index.html index.js index.wasm index.data manifest.webmanifest $(cd "$out" && ls icons/*.png | sort -V | tr '\n' ' ')"
# The version: the files' own hash, so that a new build is a new service worker.
version=$(cd "$out" && cat $site | sha256sum | cut -c1-16)
list=$(for f in ./ $site; do printf "'%s', " "$f"; done | sed 's/, $//')
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|$list|" "$top/machine/web/sw.js" > "$out/sw.js"
echo "web: the page is in $out (index.html and its files, snarlwyrm.html, sw.js $version)"

[ $build_only -eq 1 ] && exit 0
cd "$top/tests/web"
exec node serve.mjs "$out" "$port"
