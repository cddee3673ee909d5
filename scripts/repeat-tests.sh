#!/usr/bin/env bash
# Runs a build's whole test suite (every CTest test, the window's own included) again and
# again, as many tests at once as there are CPUs to run them on: a test that fails now and
# then without a fault shows itself here. A line per run, then the count of runs that
# failed and of each test that did; the output of a failed run is kept in
# BUILD/repeat-logs/. Exits with 1 when any run failed.
#   scripts/repeat-tests.sh [-n RUNS] [-c CPUS] [BUILD]
#     RUNS   how many times (default 30)
#     CPUS   the CPUs to keep the tests on, as taskset takes them (0,1 or 0-3); all by default
#     BUILD  a configured and built build folder (default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=30
cpus=
while getopts n:c: option; do
    case $option in
    n) runs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    *) sed -n '7,10p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "${1:-$top/build}" && pwd)
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build is not a build folder with tests" >&2; exit 2; }
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
jobs=$("${pin[@]}" nproc)
logs="$build/repeat-logs"
mkdir -p "$logs"
echo "$runs runs of every test in $build, $jobs at once${cpus:+ on CPUs $cpus}"

failed_runs=0
declare -A failures=()
for ((run = 1; run <= runs; ++run)); do
    start=$(date +%s)
    log="$logs/run-$run.log"
    if (cd "$build" && "${pin[@]}" ctest -j"$jobs" --output-on-failure >"$log" 2>&1); then
        echo "run $run: passed in $(($(date +%s) - start)) s"
        rm -f "$log"
    else
        failed_runs=$((failed_runs + 1))
        names=$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' "$log" | tr '\n' ' ')
        for name in $names; do failures[$name]=$((${failures[$name]:-0} + 1)); done
        echo "run $run: FAILED in $(($(date +%s) - start)) s: ${names:-(see $log)}"
    fi
done
echo "$((runs - failed_runs)) of $runs runs passed"
for name in "${!failures[@]}"; do echo "  $name failed in ${failures[$name]} runs"; done
[ "$failed_runs" -eq 0 ]
