#!/usr/bin/env bash
# Plays the browser build in headless chromium (tests/web, through playwright-core) and
# checks it against the plain build's headless runner: the browser tests of the test
# command, which scripts/repeat-tests.sh repeats too.
#
# usage: scripts/web-tests.sh [BUILD_DIR [WEB_DIR]]
#   BUILD_DIR  the plain build with snarlwyrm-headless and SNARL14.PIC (default build)
#   WEB_DIR    the page as scripts/web.sh --build-only leaves it (default build-web)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
web=$(cd "${2:-$top/build-web}" && pwd)
for f in "$build/snarlwyrm-headless" "$build/SNARL14.PIC" "$web/index.html"; do
    [ -e "$f" ] ||
        { echo "web-tests: $f is missing (scripts/web.sh --build-only makes the page)" >&2; exit 2; }
done
cd "$top/tests/web"
SNARLWYRM_WEB_DIR="$web" SNARLWYRM_HEADLESS_EXE="$build/snarlwyrm-headless" \
    SNARLWYRM_PICTURE="$build/SNARL14.PIC" SNARLWYRM_SOURCE_DIR="$top" \
    node --test browser_test.mjs watch_test.mjs tabs_test.mjs controls_test.mjs
SNARLWYRM_WEB_DIR="$web" node --test page_test.mjs
# The hall of fame, served with the page by the build's snarlwyrm-hall (where it is built).
if [ -x "$build/snarlwyrm-hall" ]; then
    SNARLWYRM_WEB_DIR="$web" SNARLWYRM_HALL_EXE="$build/snarlwyrm-hall" node --test hall_test.mjs
fi
