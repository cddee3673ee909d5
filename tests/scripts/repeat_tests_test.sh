#!/usr/bin/env bash
# scripts/repeat-tests.sh repeats the browser tests with the CTest tests, on the CPUs it
# is given, and names a browser test that failed; -C leaves them out; without a page it
# says how to get one. Played on a build of one passing CTest test and a stand-in for
# node that reports as node's test runner does.
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-repeat-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # check WHAT COMMAND...: the command succeeds, or the test fails saying WHAT
    local what=$1
    shift
    if ! "$@"; then
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

mkdir -p "$work/build" "$work/web" "$work/bin"
echo 'add_test(passes "true")' > "$work/build/CTestTestfile.cmake"
touch "$work/build/snarlwyrm-headless" "$work/build/SNARL14.PIC" "$work/web/index.html"
# node: logs the CPUs it may run on and its test files; fails page_test.mjs when told to.
cat > "$work/bin/node" <<'NODE'
#!/usr/bin/env bash
cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
echo "$cpus ${*: -1}" >> "$NODE_LOG"
if [ -e "$NODE_FAILS" ] && [ "${*: -1}" = page_test.mjs ]; then
    echo "not ok 1 - a name being typed is kept when the tab is closed"
    exit 1
fi
echo "ok 1 - all well"
NODE
chmod +x "$work/bin/node"
export PATH="$work/bin:$PATH" NODE_LOG=$work/node.log NODE_FAILS=$work/fail
# The first CPU this test may use, for the runs to be kept on.
cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
repeat() { "$top/scripts/repeat-tests.sh" "$@" "$work/build" > "$work/out.txt" 2>&1; }
lines() { if [ -e "$1" ]; then grep -c . "$1"; else echo 0; fi; }

# Passing: every run plays both groups of browser tests, on the CPU given.
repeat -n 2 -c "$cpu" -w "$work/web"
check "a passing suite passes" [ $? -eq 0 ]
check "two runs pass" grep -q '^2 of 2 runs passed$' "$work/out.txt"
check "the browser tests are named in the first line" grep -q "and the browser tests on $work/web" "$work/out.txt"
check "each run plays both groups of browser tests" [ "$(lines "$NODE_LOG")" -eq 4 ]
check "the browser tests run on CPU $cpu alone" [ -z "$(grep -v "^$cpu " "$NODE_LOG")" ]

# A failing browser test fails the runs and is named.
rm -f "$NODE_LOG"
touch "$NODE_FAILS"
repeat -n 2 -c "$cpu" -w "$work/web"
check "a failing browser test fails the repeat" [ $? -eq 1 ]
check "the failing browser test is named with its count" \
    grep -q '^  browser: a name being typed is kept when the tab is closed failed in 2 runs$' "$work/out.txt"
check "the failed run's log is kept" [ -s "$work/build/repeat-logs/run-1.log" ]

# -C: the CTest tests alone.
rm -f "$NODE_LOG"
repeat -n 1 -C
check "-C passes without the browser tests" [ $? -eq 0 ]
check "-C plays no browser test" [ ! -e "$NODE_LOG" ]

# No page: status 2 and how to get one.
repeat -n 1 -w "$work/no-page"
check "no page is a usage error" [ $? -eq 2 ]
check "no page says how to build one" grep -q 'scripts/web.sh --build-only' "$work/out.txt"

[ $failures -eq 0 ] || { echo "--- the last output:"; cat "$work/out.txt"; exit 1; }
echo "repeat-tests: browser tests repeated on the CPUs given"
