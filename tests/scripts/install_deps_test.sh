#!/usr/bin/env bash
# What scripts/install-deps.sh asks apt for in each mode, and that scripts/package.sh asks
# only for what packaging needs: the game's build dependencies and the package's tools,
# never the test tools (Emscripten, Chromium, Node.js, Xvfb, GoogleTest). Played with
# stand-ins for dpkg-query (every package missing), apt-get and sudo (which note what they
# are asked) and npm.
set -uo pipefail
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
cat > "$work/bin/apt-get" <<'APT'
#!/bin/sh
[ "$1" = update ] && exit 0
echo "$*" >> "$APT_LOG"
exit "${APT_STATUS:-0}"
APT
printf '#!/bin/sh\necho "$*" >> "$NPM_LOG"\n' > "$work/bin/npm"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" APT_LOG=$work/apt.log NPM_LOG=$work/npm.log

game="cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev console-setup-linux"
package="dpkg-dev lintian file"
tests="googletest libgtest-dev libbenchmark-dev clang xvfb xdotool imagemagick emscripten chromium"

# expect WHAT WANTED UNWANTED: the packages apt was asked for hold every one of WANTED
# and none of UNWANTED, and npm was not run unless WHAT is the whole set.
expect() {
    local what=$1 wanted=$2 unwanted=$3 asked p
    asked=" $(cat "$APT_LOG" 2> /dev/null) "
    for p in $wanted; do
        [[ $asked == *" $p "* ]] || fail "$what does not ask for $p (asked:$asked)"
    done
    for p in $unwanted; do
        [[ $asked != *" $p "* ]] || fail "$what asks for $p, which it does not need"
    done
    [ "$what" = "everything" ] || [ ! -s "$NPM_LOG" ] || fail "$what runs npm: $(cat "$NPM_LOG")"
    rm -f "$APT_LOG" "$NPM_LOG"
}

"$top/scripts/install-deps.sh" --game > /dev/null || fail "--game failed"
expect "--game" "$game" "$package $tests nodejs npm"
"$top/scripts/install-deps.sh" --package > /dev/null || fail "--package failed"
expect "--package" "$game $package" "$tests nodejs npm"
"$top/scripts/install-deps.sh" --windows > /dev/null || fail "--windows failed"
expect "--windows" "$game g++-mingw-w64-x86-64-posix nsis" "lintian $tests nodejs npm"
"$top/scripts/install-deps.sh" > /dev/null || fail "the whole set failed"
expect "everything" "$game $package $tests" ""
"$top/scripts/install-deps.sh" --tests > /dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown mode is not refused with status 2"

# The package script, stopped where apt-get fails: only the packaging set was asked for.
APT_STATUS=1 "$top/scripts/package.sh" "$work/build" > "$work/package.out" 2>&1 &&
    fail "scripts/package.sh went on after apt-get failed"
expect "scripts/package.sh" "$game $package" "$tests nodejs npm"

[ $failures -eq 0 ] || exit 1
echo "install-deps: each mode asks for its own packages; packaging for its own alone"
