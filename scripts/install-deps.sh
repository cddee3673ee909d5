#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when missing, and
# the browser test's driver (tests/web, from its package-lock.json). With --game, only
# what building and playing the game needs (scripts/play.sh); with --windows, what building
# the Windows game needs (scripts/windows.sh).
#
# usage: scripts/install-deps.sh [--game | --windows]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
game_only=0
[ "${1:-}" = --game ] && game_only=1
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev console-setup-linux)
# The cross compiler, Windows's zlib, Debian's source packages (dpkg-source), the zip and
# the installer.
windows=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev zip nsis)
if [ "${1:-}" = --windows ]; then
    game_only=1
    packages+=("${windows[@]}")
fi
[ $game_only -eq 1 ] ||
    packages+=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
               xvfb xauth xdotool x11-utils imagemagick
               mount dpkg-dev lintian desktop-file-utils appstream man-db
               emscripten chromium
               "${windows[@]}" wine wine64)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ $game_only -eq 0 ]; then
    # Node.js may come from elsewhere than Debian, with npm inside it.
    command -v node > /dev/null || missing+=(nodejs)
    command -v npm > /dev/null || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

[ $game_only -eq 1 ] && exit 0

# The npm package that drives chromium, at the version the lock file pins.
web_tests=$top/tests/web
want=$(sed -n '/"node_modules\/playwright-core"/,/}/s/.*"version": "\(.*\)".*/\1/p' "$web_tests/package-lock.json")
have=$(sed -n 's/^  "version": "\(.*\)".*/\1/p' "$web_tests/node_modules/playwright-core/package.json" 2>/dev/null || true)
if [ "$have" != "$want" ]; then
    echo "Installing the browser test's driver (playwright-core $want)"
    (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error > /dev/null)
fi
