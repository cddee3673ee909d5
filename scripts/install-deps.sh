#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when missing, and
# the browser test's driver (tests/web, from its package-lock.json).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev console-setup-linux
          googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool x11-utils imagemagick
          mount dpkg-dev lintian desktop-file-utils appstream man-db
          emscripten chromium)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from elsewhere than Debian, with npm inside it.
command -v node > /dev/null || missing+=(nodejs)
command -v npm > /dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The npm package that drives chromium, at the version the lock file pins.
web_tests=$top/tests/web
want=$(sed -n '/"node_modules\/playwright-core"/,/}/s/.*"version": "\(.*\)".*/\1/p' "$web_tests/package-lock.json")
have=$(sed -n 's/^  "version": "\(.*\)".*/\1/p' "$web_tests/node_modules/playwright-core/package.json" 2>/dev/null || true)
if [ "$have" != "$want" ]; then
    echo "Installing the browser test's driver (playwright-core $want)"
    (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error > /dev/null)
fi
