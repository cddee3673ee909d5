#!/usr/bin/env bash
# Builds everything twice, plainly and with the address and undefined-behaviour
# sanitizers, and runs every test in both builds; then the thread-sanitizer test of the
# audio thread, each fuzz target for a bounded time, the Debian package with lintian and
# again from a copy elsewhere (the same bytes), and the browser build played in headless
# chromium. Every build has the tests and treats warnings as errors.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=${SNARLWYRM_JOBS:-$(nproc)}
for variant in build build-asan; do
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNARLWYRM_TESTS=ON -DSNARLWYRM_WERROR=ON)
    [ "$variant" = build-asan ] && flags+=(-DSNARLWYRM_SANITIZE=ON -DSNARLWYRM_BENCHMARKS=OFF)
    echo "== $variant"
    cmake -S "$top" -B "$top/$variant" "${flags[@]}" >/dev/null
    cmake --build "$top/$variant" -j"$jobs"
    (cd "$top/$variant" && ctest --output-on-failure -j"$jobs")
done

# What the game thread and the audio thread share, under the thread sanitizer.
echo "== build-tsan"
cmake -S "$top" -B "$top/build-tsan" -DSNARLWYRM_TSAN=ON -DSNARLWYRM_SDL=OFF \
    -DSNARLWYRM_BENCHMARKS=OFF -DSNARLWYRM_TESTS=ON -DSNARLWYRM_WERROR=ON >/dev/null
cmake --build "$top/build-tsan" -j"$jobs" --target snarlwyrm_thread_tests hall_thread_tests
(cd "$top/build-tsan" && ctest --output-on-failure -R '^tsan\.')

# The fuzz targets side by side, for a bounded time each (scripts/fuzz.sh runs them longer).
echo "== build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DSNARLWYRM_FUZZ=ON \
    -DSNARLWYRM_SANITIZE=ON -DSNARLWYRM_SDL=OFF -DSNARLWYRM_BENCHMARKS=OFF \
    -DSNARLWYRM_TESTS=ON -DSNARLWYRM_WERROR=ON \
    -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs" --target picture_fuzzer data_file_fuzzer data_file_disk_fuzzer recording_fuzzer recording_replay_fuzzer
(cd "$top/build-fuzz" && ctest --output-on-failure -j4 -R '^fuzz_')

# The Debian package, built as Debian builds packages (no test libraries, Debian's flags),
# and lintian on it.
echo "== package"
"$top/scripts/package.sh"
# Reproducible: the source copied elsewhere and packaged again gives the same bytes, the
# game's package and the hall's.
"$top/scripts/check-reproducible.sh" "$top"/build-package/snarlwyrm_*.deb

# The game for Windows, cross-built (its libraries once, from a cache kept outside the
# tree), the zip again from a copy elsewhere (the same bytes), and played under Wine.
echo "== build-windows"
SNARLWYRM_JOBS=$jobs "$top/scripts/windows.sh"
SNARLWYRM_JOBS=$jobs "$top/scripts/windows.sh" "$top/build-windows/copy/build" > /dev/null
cmp "$top/build-windows/snarlwyrm-1.0.0-windows-x64.zip" \
    "$top/build-windows/copy/build/snarlwyrm-1.0.0-windows-x64.zip" ||
    { echo "windows: two builds of the zip differ" >&2; exit 1; }
"$top/scripts/windows-tests.sh"

# The game in a browser: the web build, played in headless chromium and checked against
# the plain build's headless runner.
echo "== build-web"
"$top/scripts/web.sh" --build-only
"$top/scripts/web-tests.sh" "$top/build" "$top/build-web"
