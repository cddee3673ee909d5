#!/usr/bin/env bash
# Checks that the Debian package is reproducible: the source as it is now (every file git
# knows of or would add, changes included) copied into two folders of different names and
# lengths, each packaged by scripts/package.sh in a build directory of its own, side by
# side, must give two packages identical byte for byte. With DEB, a package already built
# (the test command's, in build-package) stands for the first, and only one copy is built.
#
# usage: scripts/check-reproducible.sh [DEB]
# Prints both packages' SHA-256; on a difference, which members differ and how (the file
# list with dates, and the files themselves). The scratch directory is kept when they
# differ.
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
    first=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    [ -f "$first" ] || { echo "$tag: no package $1" >&2; exit 2; }
    package_copy "$work/b/a-longer-folder-name/snarlwyrm" "$work/b/out/build" "$work/b.log"
else
    jobs=$(((jobs + 1) / 2))
    package_copy "$work/a/src" "$work/a/build" "$work/a.log" &
    a=$!
    package_copy "$work/b/a-longer-folder-name/snarlwyrm" "$work/b/out/build" "$work/b.log" &
    b=$!
    wait $a && wait $b || exit 1
    first=$(ls "$work"/a/build/snarlwyrm_*.deb)
fi
second=$(ls "$work"/b/out/build/snarlwyrm_*.deb)
sum_first=$(sha256sum < "$first" | cut -d' ' -f1)
sum_second=$(sha256sum < "$second" | cut -d' ' -f1)
echo "$tag: $first: $(stat -c %s "$first") bytes, sha256 $sum_first"
echo "$tag: $second: $(stat -c %s "$second") bytes, sha256 $sum_second"
if cmp -s "$first" "$second"; then
    echo "$tag: the two packages are identical (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
    rm -rf "$work"
    exit 0
fi
echo "$tag: FAILED: the two packages differ" >&2
for n in 1 2; do
    deb=$first
    [ $n = 2 ] && deb=$second
    mkdir -p "$work/x$n"
    dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time > "$work/x$n/control.txt"
    dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time > "$work/x$n/data.txt"
    dpkg-deb -x "$deb" "$work/x$n/files"
    dpkg-deb -e "$deb" "$work/x$n/files/DEBIAN"
done
diff "$work/x1/control.txt" "$work/x2/control.txt" >&2 || true
diff "$work/x1/data.txt" "$work/x2/data.txt" >&2 || true
diff -r "$work/x1/files" "$work/x2/files" >&2 || true
echo "$tag: the packages and their contents are kept in $work" >&2
exit 1
