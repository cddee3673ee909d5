#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them with repetitions, printing the median
# of each; the means and spreads go to BUILD_DIR/bench-results.txt with them.
#   scripts/bench.sh [BUILD_DIR] [extra benchmark options, e.g. --benchmark_filter=Frame]
# BUILD_DIR defaults to build-bench; REPETITIONS (default 5) sets the number of runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
[ $# -gt 0 ] && shift
repetitions=${REPETITIONS:-5}
jobs=${SNARLWYRM_JOBS:-$(nproc)}
[ "$jobs" -gt 6 ] && jobs=6
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSNARLWYRM_BENCHMARKS=ON \
    -DSNARLWYRM_WERROR=ON >/dev/null
cmake --build "$build" --target snarlwyrm_bench -j"$jobs" >/dev/null
"$build/bench/snarlwyrm_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true "$@" |
    tee "$build/bench-results.txt" | grep -E '^(Benchmark|-+$|.*_median)'
echo "(all results: $build/bench-results.txt)"
