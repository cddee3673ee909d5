#!/usr/bin/env bash
# Fails when a folder of the program includes a header of a folder above it. The layers,
# from the bottom: machine/ (the PC), platform/ (the game's services on it), game/ (the
# game world), records/ (the table, name entry and options, which set the game's state),
# shell/ (the program's flow, which calls them all).
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2
layers=(machine platform game records shell)
status=0
for i in "${!layers[@]}"; do
    folder=${layers[$i]}
    above=("${layers[@]:$((i + 1))}")
    [ ${#above[@]} -gt 0 ] || continue
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${above[*]}"))/"
    hits=$(git ls-files -co --exclude-standard -- "$folder/*.cpp" "$folder/*.h" 2>/dev/null |
           xargs -r grep -n -E "$pattern" 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "$folder/ includes from a folder above it (${above[*]}):"
        echo "$hits"
        status=1
    fi
done
[ $status -ne 0 ] || echo "layers: clean"
exit $status
