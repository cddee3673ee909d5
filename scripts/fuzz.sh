#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers) and runs
# each for SECONDS (default 300), inputs up to a megabyte, each input within 10 s and 1 GB
# (a hang or a blow-up of memory is a fault too). Inputs found go to
# build-fuzz/fuzz/corpus/<target>; a fault stops the run and leaves its input in
# build-fuzz/fuzz/artifacts/, to be added to fuzz/corpus/<target>/ once mended.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
build="$top/build-fuzz"
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DSNARLWYRM_FUZZ=ON -DSNARLWYRM_SANITIZE=ON \
    -DSNARLWYRM_SDL=OFF -DSNARLWYRM_BENCHMARKS=OFF -DSNARLWYRM_TESTS=ON -DSNARLWYRM_WERROR=ON \
    -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option >/dev/null
cmake --build "$build" -j"$jobs" --target picture_fuzzer data_file_fuzzer data_file_disk_fuzzer recording_fuzzer recording_replay_fuzzer
status=0
for target in picture data_file data_file_disk recording recording_replay; do
    seeds=${target%_disk} # the table's two targets start from the same seeds, and so do
    seeds=${seeds%_replay} # the recordings' two
    echo "== ${target}_fuzzer for ${seconds} s"
    mkdir -p "$build/fuzz/corpus/$target" "$build/fuzz/artifacts"
    "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -max_len=1048576 -timeout=10 -rss_limit_mb=1024 \
        -artifact_prefix="$build/fuzz/artifacts/$target-" \
        "$build/fuzz/corpus/$target" "$top/fuzz/corpus/$seeds" 2>"$build/fuzz/$target.log" ||
        status=1
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)|ERROR|runtime error|data file:|picture decoder:|recording:' \
        "$build/fuzz/$target.log" || true
done
exit $status
