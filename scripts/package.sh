#!/usr/bin/env bash
# Builds the Debian package snarlwyrm_VERSION_ARCH.deb the way Debian builds its packages,
# and checks it with lintian: a build directory of its own, only the game's own build
# dependencies (the tests and benchmarks are left out, as when GoogleTest and Google
# Benchmark are not installed), the compiler and linker flags of dpkg-buildflags with all
# of Debian's hardening, the places Debian keeps games in (/usr/games, /usr/share/games;
# the program itself in /usr/libexec/snarlwyrm), the dependencies worked out from the
# program by dpkg-shlibdeps.
#
# usage: scripts/package.sh [BUILD_DIR [SOURCE_DIR]]   (default: build-package, this tree)
# SOURCE_DIR is another copy of the source to package (scripts/check-reproducible.sh
# packages copies). The package is left in BUILD_DIR; lintian's findings are printed, and an error among
# them fails the script.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --package
build=${1:-$top/build-package}
mkdir -p "$build"
build=$(cd "$build" && pwd)
src=$(cd "${2:-$top}" && pwd)

# The flags a Debian build uses (hardening, optimisation, reproducible paths), taken in
# the source directory so that its path is mapped out of the program.
cd "$src"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Reproducible, as Debian's reproducible builds ask: the build directory's path is mapped
# out of the program as the source's is (the last map given is the first tried, so a
# build directory inside the source is its own), so that the build ID is the same from any
# folder; the files' dates in the package are the last commit's (SOURCE_DATE_EPOCH, which
# CPack honours; the changelog's date outside a git checkout), and CPack lists them in
# order, owned by root (scripts/check-reproducible.sh checks it).
cxxflags="$cxxflags -ffile-prefix-map=$build=."
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2> /dev/null) ||
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/dist/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DSNARLWYRM_INSTALL_BINDIR=games -DSNARLWYRM_INSTALL_LIBEXECDIR=libexec/snarlwyrm \
    -DSNARLWYRM_INSTALL_DATADIR=share/games/snarlwyrm > /dev/null
# Without their libraries the tests and benchmarks are left out by themselves, and a
# packager's compiler may warn without failing the build.
for option in SNARLWYRM_TESTS SNARLWYRM_BENCHMARKS SNARLWYRM_WERROR; do
    grep -qx "$option:BOOL=OFF" "$build/CMakeCache.txt" ||
        { echo "package: $option is not OFF in a build without the test libraries" >&2; exit 1; }
done
cmake --build "$build" -j"${SNARLWYRM_JOBS:-$(nproc)}" > /dev/null

# make_package NAME SUFFIX CPACK_ARGUMENT...: the package NAME_*.deb made by cpack in the
# build (its output in cpack-SUFFIX.log, lintian's in lintian-SUFFIX.txt), its fields
# shown and checked by lintian; its file in `deb`.
make_package() {
    local name=$1 suffix=$2 status=0
    shift 2
    rm -f "$build/${name}"_*.deb
    (cd "$build" && cpack "$@" > "cpack-$suffix.log" 2>&1) || { cat "$build/cpack-$suffix.log" >&2; exit 1; }
    deb=$(ls "$build/${name}"_*.deb)
    echo "package: $deb ($(stat -c %s "$deb") bytes)"
    dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends
    # lintian refuses nothing when run as root, but says so; that line is not a finding.
    lintian --fail-on error --display-info --display-experimental --pedantic "$deb" > "$build/lintian-$suffix.txt" 2>&1 || status=$?
    grep -v 'running with root privileges' "$build/lintian-$suffix.txt" || true
    [ "$status" -eq 0 ] || { echo "package: lintian found errors in $name" >&2; exit 1; }
    echo "package: lintian found no errors in $name"
}

make_package snarlwyrm game -G DEB
# The hall of fame's server, a second package from the same build (hall/CMakeLists.txt):
# with the page when HALL_WEB names it (scripts/web.sh --build-only makes build-web).
[ -f "$build/CPackHallConfig.cmake" ] || { echo "package: the hall's server is not built here" >&2; exit 1; }
if [ -n "${HALL_WEB:-}" ]; then
    cmake -S "$src" -B "$build" -DSNARLWYRM_HALL_WEB="$(cd "$HALL_WEB" && pwd)" > /dev/null
fi
make_package snarlwyrm-hall hall --config CPackHallConfig.cmake
