#!/usr/bin/env bash
# The picture a golden session expects at a retrace where its test says "diverges at
# retrace N": builds the headless runner at the commit that last wrote the golden's
# hashes (in a scratch git worktree) and replays the golden there up to that retrace.
# Beside it, this build's picture of the same retrace is retrace-N.png, written by the
# failing check (or by `snarlwyrm-headless --replay tests/golden/NAME.rec --shot-at N FILE`).
#
#   scripts/golden-expected.sh NAME RETRACE [OUT.png]   (default: expected-RETRACE.png)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: scripts/golden-expected.sh NAME RETRACE [OUT.png]" >&2; exit 2; }
name=$1 retrace=$2
out=$(realpath -m "${3:-expected-$retrace.png}")
commit=$(git -C "$top" log -1 --format=%H -- "tests/golden/$name.hashes.gz")
[ -n "$commit" ] || { echo "golden-expected: no committed hashes for $name" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-expected.XXXXXX")
cleanup() {
    git -C "$top" worktree remove --force "$scratch/source" > /dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT
git -C "$top" worktree add --detach "$scratch/source" "$commit" > /dev/null
echo "golden-expected: building the runner of ${commit:0:12}"
cmake -S "$scratch/source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSNARLWYRM_SDL=OFF -DSNARLWYRM_TESTS=OFF -DSNARLWYRM_BENCHMARKS=OFF > /dev/null
cmake --build "$scratch/build" -j"$(nproc)" --target snarlwyrm-headless > /dev/null
mkdir "$scratch/run"
(cd "$scratch/run" && "$scratch/build/snarlwyrm-headless" \
    --replay "$scratch/source/tests/golden/$name.rec" --shot-at "$retrace" expected.png) || true
[ -s "$scratch/run/expected.png" ] ||
    { echo "golden-expected: the golden's own build did not reach retrace $retrace" >&2; exit 1; }
cp "$scratch/run/expected.png" "$out"
echo "golden-expected: $out"
