#!/usr/bin/env bash
# Lists the system calls snarlwyrm-headless makes when it replays the golden sessions (and
# writes their summaries), under strace: what hall/sandbox_calls.txt allows. With a build
# that has the sanitizers, what their runtime adds to the plain build's.
#
# usage: hall/trace-calls.sh [BUILD_DIR]     (strace from Debian's strace package)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
command -v strace > /dev/null || { echo "trace-calls.sh: needs strace (apt-get install strace)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for golden in "$top"/tests/golden/*.rec; do
    dir=$(mktemp -d -p "$scratch")
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o trace.txt \
        "$build/snarlwyrm-headless" --replay "$golden" --summary summary.json > /dev/null 2>&1 || true)
    sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' "$dir/trace.txt"
done | sort -u
