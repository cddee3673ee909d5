#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when missing, and
# the browser test's driver (tests/web, from its package-lock.json). A mode installs less:
#   --game     what building and playing the game needs (scripts/play.sh)
#   --package  that and what making and checking the Debian package needs (scripts/package.sh)
#   --windows  the game's and what building the Windows game needs (scripts/windows.sh)
#
# usage: scripts/install-deps.sh [--game | --package | --windows]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
case $mode in
--game | --package | --windows | all) ;;
*) echo "usage: scripts/install-deps.sh [--game | --package | --windows]" >&2; exit 2 ;;
esac

# The game's own build dependencies (libcurl and the JSON header: snarlwyrm --submit).
game=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev console-setup-linux
      libcurl4-openssl-dev nlohmann-json3-dev)
# The package: dpkg-buildflags and dpkg-shlibdeps, lintian, and file (with which CPack
# finds the programs whose libraries it asks dpkg-shlibdeps for).
package=(dpkg-dev lintian file)
# The cross compiler, Windows's zlib, Debian's source packages (dpkg-source), the zip and
# the installer.
windows=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev zip nsis)
# The tests: GoogleTest and Google Benchmark; clang and its runtime (the fuzz targets);
# the real window under Xvfb, played with xdotool and looked at with ImageMagick; the
# install's checks; Emscripten and Chromium (the browser build, played in headless
# Chromium); Wine (the Windows game).
tests=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
       xvfb xauth xdotool x11-utils imagemagick
       mount desktop-file-utils appstream man-db
       emscripten chromium
       wine wine64)
# The hall of fame's server (its package too): its HTTP, SQLite, PostgreSQL, system-call
# filter and JSON libraries; and for its tests a PostgreSQL server.
hall=(libcpp-httplib-dev libssl-dev libsqlite3-dev libpq-dev libseccomp-dev nlohmann-json3-dev)
hall_tests=(postgresql)
packages=("${game[@]}")
case $mode in
--package) packages+=("${package[@]}" "${hall[@]}") ;;
--windows) packages+=("${windows[@]}") ;;
all) packages+=("${package[@]}" "${windows[@]}" "${tests[@]}" "${hall[@]}" "${hall_tests[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "$mode" = all ]; then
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

[ "$mode" = all ] || exit 0

# The browser tests' npm packages, at the versions the lock file pins: the driver of
# chromium (playwright-core) and the accessibility checks (axe-core).
web_tests=$top/tests/web
stale=()
for package in playwright-core axe-core; do
    want=$(sed -n "/\"node_modules\/$package\"/,/}/s/.*\"version\": \"\(.*\)\".*/\1/p" "$web_tests/package-lock.json")
    have=$(sed -n 's/^  "version": "\(.*\)".*/\1/p' "$web_tests/node_modules/$package/package.json" 2>/dev/null || true)
    [ "$have" = "$want" ] || stale+=("$package $want")
done
if [ ${#stale[@]} -gt 0 ]; then
    echo "Installing the browser tests' packages (${stale[*]})"
    (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error > /dev/null)
fi
