#!/usr/bin/env bash
# Builds the game and starts it in its build directory, where SNARL14.PIC is made and
# snarl.dat is kept. Arguments go to the game (e.g. -notest).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --game
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNARLWYRM_WERROR=ON >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target snarlwyrm title_picture >/dev/null
cd "$top/build"
exec ./snarlwyrm "$@"
