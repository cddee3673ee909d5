#!/usr/bin/env bash
# Checks that the Debian packages are reproducible, the game's (snarlwyrm) and the hall of
# fame's (snarlwyrm-hall): the source as it is now (every file git knows of or would add,
# changes included) copied into two folders of different names and lengths, each packaged
# by scripts/package.sh in a build directory of its own, side by side, must give packages
# identical byte for byte. With DEB, a game's package already built (the test command's, in
# build-package) stands for the first, with the hall's package beside it, and only one copy
# is built (with the page the first was built with, if any).
#
# usage: scripts/check-reproducible.sh [DEB]
# Prints each package's SHA-256 from both builds; on a difference, which members differ and
# how (the file list with dates, and the files themselves). The scratch directory is kept
# when they differ.
set -euo pipefail
tag=check-reproducible
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-reproducible.XXXXXX")
jobs=${SNARLWYRM_JOBS:-$(nproc)}

# One commit's time for both, as a packager gives it.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

copy_source() { # copy_source DIR: the source as it is, without the ignored files
    mkdir -p "$1"
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$1"
}
package_copy() { # package_copy SOURCE BUILD LOG: the copy's package, in BUILD
    copy_source "$1"
    SNARLWYRM_JOBS=$jobs "$top/scripts/package.sh" "$2" "$1" > "$3" 2>&1 ||
        { echo "$tag: FAILED: the package of $1 did not build:" >&2; tail -20 "$3" >&2; return 1; }
}

if [ $# -ge 1 ]; then
    first=$(cd "$(dirname "$1")" && pwd)
    [ -f "$1" ] || { echo "$tag: no package $1" >&2; exit 2; }
    # The page the first was packaged with (package.sh's HALL_WEB), for the copy too.
    web=$(sed -n 's/^SNARLWYRM_HALL_WEB:PATH=//p' "$first/CMakeCache.txt" 2> /dev/null || true)
    if [ -n "$web" ]; then export HALL_WEB=$web; fi
    package_copy "$work/b/a-longer-folder-name/snarlwyrm" "$work/b/out/build" "$work/b.log"
else
    jobs=$(((jobs + 1) / 2))
    package_copy "$work/a/src" "$work/a/build" "$work/a.log" &
    a=$!
    package_copy "$work/b/a-longer-folder-name/snarlwyrm" "$work/b/out/build" "$work/b.log" &
    b=$!
    wait $a && wait $b || exit 1
    first=$work/a/build
fi
second=$work/b/out/build

# compare NAME: the package NAME_*.deb from both builds, byte for byte.
compare() {
    local name=$1 one two
    one=$(ls "$first/${name}"_*.deb 2> /dev/null) ||
        { echo "$tag: FAILED: no ${name}_*.deb in $first" >&2; return 1; }
    two=$(ls "$second/${name}"_*.deb 2> /dev/null) ||
        { echo "$tag: FAILED: no ${name}_*.deb in $second" >&2; return 1; }
    echo "$tag: $one: $(stat -c %s "$one") bytes, sha256 $(sha256sum < "$one" | cut -d' ' -f1)"
    echo "$tag: $two: $(stat -c %s "$two") bytes, sha256 $(sha256sum < "$two" | cut -d' ' -f1)"
    if cmp -s "$one" "$two"; then
        echo "$tag: the two packages of $name are identical"
        return 0
    fi
    echo "$tag: FAILED: the two packages of $name differ" >&2
    local n deb x
    for n in 1 2; do
        deb=$one
        [ $n = 2 ] && deb=$two
        x=$work/$name/x$n
        mkdir -p "$x"
        dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time > "$x/control.txt"
        dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time > "$x/data.txt"
        dpkg-deb -x "$deb" "$x/files"
        dpkg-deb -e "$deb" "$x/files/DEBIAN"
    done
    diff "$work/$name/x1/control.txt" "$work/$name/x2/control.txt" >&2 || true
    diff "$work/$name/x1/data.txt" "$work/$name/x2/data.txt" >&2 || true
    diff -r "$work/$name/x1/files" "$work/$name/x2/files" >&2 || true
    return 1
}

status=0
for name in snarlwyrm snarlwyrm-hall; do
    compare "$name" || status=1
done
if [ $status = 0 ]; then
    echo "$tag: both packages are the same from both copies (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
    rm -rf "$work"
    exit 0
fi
echo "$tag: the packages and their contents are kept in $work" >&2
exit 1
