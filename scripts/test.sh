#!/usr/bin/env bash
# Builds everything twice, plainly and with the address and undefined-behaviour
# sanitizers, and runs every test in both builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
for variant in build build-asan; do
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ "$variant" = build-asan ] && flags+=(-DSNARLWYRM_SANITIZE=ON -DSNARLWYRM_BENCHMARKS=OFF)
    echo "== $variant"
    cmake -S "$top" -B "$top/$variant" "${flags[@]}" >/dev/null
    cmake --build "$top/$variant" -j"$jobs"
    (cd "$top/$variant" && ctest --output-on-failure -j"$jobs")
done
