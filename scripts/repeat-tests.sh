#!/usr/bin/env bash
# Runs the whole test suite of a build again and again: every CTest test (the window's own
# included), as many at once as there are CPUs to run them on, and then the browser tests
# (scripts/web-tests.sh) on the same CPUs, as the test command runs them. A test that fails
# now and then without a fault shows itself here. A line per run, then the count of runs
# that failed and of each test that did; the output of a failed run is kept in
# BUILD/repeat-logs/. Exits with 1 when any run failed.
#   scripts/repeat-tests.sh [-n RUNS] [-c CPUS] [-w WEB | -C] [BUILD]
#     RUNS   how many times (default 30)
#     CPUS   the CPUs to keep the tests on, as taskset takes them (0,1 or 0-3); all by default
#     WEB    the page the browser tests play, as scripts/web.sh --build-only leaves it
#            (default build-web); -C runs the CTest tests alone
#     BUILD  a configured and built build folder (default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=30
cpus=
web=$top/build-web
browser=1
while getopts n:c:w:C option; do
    case $option in
    n) runs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    w) web=$OPTARG ;;
    C) browser=0 ;;
    *) sed -n '8,13p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "${1:-$top/build}" && pwd)
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build is not a build folder with tests" >&2; exit 2; }
if [ $browser -eq 1 ]; then
    [ -f "$web/index.html" ] || {
        echo "no page in $web for the browser tests: build it (scripts/web.sh --build-only)," \
             "name it (-w WEB) or run the CTest tests alone (-C)" >&2
        exit 2
    }
    web=$(cd "$web" && pwd)
fi
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
jobs=$("${pin[@]}" nproc)
logs="$build/repeat-logs"
mkdir -p "$logs"
what="every test in $build"
[ $browser -eq 1 ] && what="$what and the browser tests on $web"
echo "$runs runs of $what, $jobs at once${cpus:+ on CPUs $cpus}"

failed_runs=0
declare -A failures=()
for ((run = 1; run <= runs; ++run)); do
    start=$(date +%s)
    log="$logs/run-$run.log"
    ok=1
    (cd "$build" && "${pin[@]}" ctest -j"$jobs" --output-on-failure) > "$log" 2>&1 || ok=0
    if [ $browser -eq 1 ]; then
        echo "== the browser tests" >> "$log"
        "${pin[@]}" "$top/scripts/web-tests.sh" "$build" "$web" >> "$log" 2>&1 || ok=0
    fi
    if [ $ok -eq 1 ]; then
        echo "run $run: passed in $(($(date +%s) - start)) s"
        rm -f "$log"
        continue
    fi
    failed_runs=$((failed_runs + 1))
    # CTest's failed tests, then the browser tests' (node's "not ok N - NAME").
    names=()
    while IFS= read -r name; do names+=("$name"); done < <(
        sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' "$log"
        sed -n 's/^[[:space:]]*not ok [0-9]* - \(.*\)$/browser: \1/p' "$log")
    for name in "${names[@]}"; do failures[$name]=$((${failures[$name]:-0} + 1)); done
    shown="(see $log)"
    [ ${#names[@]} -eq 0 ] || shown=$(printf '%s; ' "${names[@]}")
    echo "run $run: FAILED in $(($(date +%s) - start)) s: ${shown%; }"
done
echo "$((runs - failed_runs)) of $runs runs passed"
for name in "${!failures[@]}"; do echo "  $name failed in ${failures[$name]} runs"; done
[ "$failed_runs" -eq 0 ]
