#!/usr/bin/env bash
# A long soak: GAMES whole games (default 5000) from generated input in the address and
# undefined-behaviour sanitizer build, every index and redraw entry checked at every
# retrace. SEED (default: random, printed) picks the games; the same seed replays them.
#   scripts/soak.sh [games] [seed]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
games=${1:-5000}
seed=${2:-$(( (RANDOM << 15) | RANDOM ))}
build=${BUILD_DIR:-"$top/build-asan"}
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
cmake -S "$top" -B "$build" -DSNARLWYRM_SANITIZE=ON -DSNARLWYRM_SDL=OFF \
    -DSNARLWYRM_BENCHMARKS=OFF -DSNARLWYRM_TESTS=ON -DSNARLWYRM_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs" --target snarlwyrm_tests
echo "soak: $games games from seed $seed"
SNARLWYRM_SOAK_GAMES=$games SNARLWYRM_SOAK_SEED=$seed \
    "$build/tests/snarlwyrm_tests" --gtest_filter='Soak.*'
