#!/usr/bin/env bash
# Builds the game for 64-bit Windows on Debian: the Windows builds of SDL2 and libpng from
# Debian's own source packages (once, into a cache that later runs reuse), the native
# generators, then snarlwyrm.exe and snarlwyrm-headless.exe cross-compiled with MinGW-w64,
# both static (they need only the system's own DLLs), and from them
#   build-windows/snarlwyrm-1.0.0-windows-x64.zip    the game, its title picture, a README
#                                                     for Windows players and the licence
#   build-windows/snarlwyrm-1.0.0-windows-x64-setup.exe
#                                                     the same as an installer (NSIS), with a
#                                                     Start-menu entry and an uninstaller
# Both are reproducible: the same source gives the same bytes from any folder (the files'
# dates are the last commit's, SOURCE_DATE_EPOCH).
#
# usage: scripts/windows.sh [BUILD_DIR [SOURCE_DIR]]     (default: build-windows, this tree)
# The cache is SNARLWYRM_WINDOWS_CACHE, by default ~/.cache/snarlwyrm/windows; it holds one
# folder per recipe and compiler, so a change of either builds the libraries again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
src=$(cd "${2:-$top}" && pwd)
jobs=${SNARLWYRM_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
toolchain=$src/cmake/mingw-w64-x86_64.cmake

"$top/scripts/install-deps.sh" --windows

# ---- The libraries, once per machine -------------------------------------------------
cache_root=${SNARLWYRM_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/snarlwyrm/windows}
# What decides the libraries' bytes: this recipe (the lines between the markers below), the
# compiler and the toolchain file.
recipe=$(sed -n '/^# recipe-begin/,/^# recipe-end/p' "$0")
key=$({ echo "$recipe"; "$triple-gcc-posix" --version | head -1; cat "$toolchain"; } |
    sha256sum | cut -c1-16)
deps=$cache_root/$key
mkdir -p "$cache_root"
exec 8> "$cache_root/lock"
flock 8 # one build of the libraries at a time; the others wait and then use it
if [ ! -f "$deps/complete" ]; then
    echo "== the Windows libraries, into $deps"
    rm -rf "$deps"
    work=$deps/work
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
    # Debian's source packages through a source list of our own: the machine's apt
    # configuration is left as it is.
    cat > "$work/apt/sources.list" << LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
    apt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
         -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
         -o APT::Sandbox::User=root -qq)
    apt-get "${apt[@]}" update
    (cd "$work/src" && apt-get "${apt[@]}" source libsdl2 libpng1.6 > "$work/source.log" 2>&1) ||
        { tail -20 "$work/source.log" >&2; exit 1; }
    prefix=$deps/prefix
    common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=.")
# recipe-begin
    cmake -S "$work"/src/libsdl2-*/ -B "$work/sdl" "${common[@]}" -DSDL_SHARED=OFF \
        -DSDL_STATIC=ON -DSDL_TEST=OFF > "$work/sdl.log"
    cmake --build "$work/sdl" -j"$jobs" >> "$work/sdl.log"
    cmake --install "$work/sdl" >> "$work/sdl.log"
    cmake -S "$work"/src/libpng1.6-*/ -B "$work/png" "${common[@]}" -DPNG_SHARED=OFF \
        -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include > "$work/png.log"
    cmake --build "$work/png" -j"$jobs" >> "$work/png.log"
    cmake --install "$work/png" >> "$work/png.log"
# recipe-end
    ls "$work/src"/*.dsc | xargs -n1 basename > "$deps/sources.txt"
    rm -rf "$work"
    touch "$deps/complete"
fi
flock -u 8
echo "== the Windows libraries: $deps ($(paste -sd' ' "$deps/sources.txt"))"

# ---- The game ---------------------------------------------------------------------------
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2> /dev/null) ||
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/dist/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH

echo "== the native generators ($build/host)"
cmake -S "$src" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DSNARLWYRM_SDL=OFF \
    -DSNARLWYRM_TESTS=OFF -DSNARLWYRM_BENCHMARKS=OFF > /dev/null
cmake --build "$build/host" -j"$jobs" --target make_fonts make_title_picture make_icons > /dev/null

echo "== the game for Windows ($build/game)"
# The source's and the build's folders are mapped out of the program, so that it is the
# same from any folder; the programs carry no time of their linking (the linker took it
# from SOURCE_DATE_EPOCH, but only when it linked: a build folder kept from an earlier
# commit kept that commit's time in a program nothing else had changed).
cmake -S "$src" -B "$build/game" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS="-static -Wl,--no-insert-timestamp" \
    -DSNARLWYRM_WINDOWS_DEPS="$deps/prefix" -DSNARLWYRM_HOST_TOOLS="$build/host" \
    -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$src=. -ffile-prefix-map=$build=." \
    -DSNARLWYRM_TESTS=OFF -DSNARLWYRM_BENCHMARKS=OFF -DSNARLWYRM_WERROR=ON > /dev/null
cmake --build "$build/game" -j"$jobs" --target snarlwyrm snarlwyrm-headless title_picture \
    > "$build/game-build.log" 2>&1 || { grep -E 'error|Error' "$build/game-build.log" | head -30 >&2; exit 1; }
for exe in snarlwyrm.exe snarlwyrm-headless.exe; do
    # Only the system's own DLLs.
    dlls=$("$triple-objdump" -p "$build/game/$exe" | sed -n 's/^\s*DLL Name: //p' | sort -u | paste -sd' ')
    for dll in $dlls; do
        case ${dll,,} in
        kernel32.dll | user32.dll | gdi32.dll | winmm.dll | imm32.dll | ole32.dll | oleaut32.dll | \
            version.dll | advapi32.dll | setupapi.dll | shell32.dll | msvcrt.dll | bcrypt.dll | \
            psapi.dll | api-ms-win-*) ;;
        *) echo "windows: $exe needs $dll, which Windows does not have" >&2; exit 1 ;;
        esac
    done
done

# ---- The zip and the installer -----------------------------------------------------------
version=$(sed -n 's/^project(snarlwyrm VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
name=snarlwyrm-$version-windows-x64
stage=$build/stage/Snarlwyrm
rm -rf "$build/stage"
mkdir -p "$stage"
cp "$build/game/snarlwyrm.exe" "$build/game/SNARL14.PIC" "$stage/"
sed "s/@VERSION@/$version/g" "$src/dist/windows/README.txt" | sed 's/$/\r/' > "$stage/README.txt"
sed 's/$/\r/' "$src/LICENSE" > "$stage/LICENSE.txt"
chmod 0644 "$stage"/*
chmod 0755 "$build/stage" "$stage"
find "$build/stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$build/$name.zip"
# In one order, without the builder's user and group, its times in UTC.
(cd "$build/stage" && find Snarlwyrm -print | LC_ALL=C sort |
    TZ=UTC zip -q -X -D -9 "$build/$name.zip" -@)
echo "windows: $build/$name.zip ($(stat -c %s "$build/$name.zip") bytes)"

rm -f "$build/$name-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/game/snarlwyrm.ico" \
    -DOUTFILE="$build/$name-setup.exe" "$src/dist/windows/snarlwyrm.nsi" > "$build/nsis.log" ||
    { cat "$build/nsis.log" >&2; exit 1; }
echo "windows: $build/$name-setup.exe ($(stat -c %s "$build/$name-setup.exe") bytes)"
