#!/usr/bin/env bash
# Fails when a file outside machine/ (and hall/, the hall of fame's server, a program of its
# own that never links the game) includes SDL, a browser (Emscripten) or an
# operating-system header: the emulated PC is the only boundary to the host.
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|unistd\.h|fcntl\.h|sys/|windows\.h|pthread\.h|dirent\.h|signal\.h|termios\.h|dlfcn\.h|poll\.h|sched\.h|time\.h|errno\.h|netinet/|arpa/|linux/|png\.h|zlib\.h|emscripten(\.h|/)|GLES[0-9]*/|EGL/|GL/|AL/|webgpu/)'
hits=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.hpp' 2>/dev/null |
       grep -v -E "^(machine/|hall/|tests/hall/|build)" | xargs -r grep -n -E "$pattern" 2>/dev/null)
if [ -n "$hits" ]; then
    echo "SDL, browser or operating-system headers outside machine/:"
    echo "$hits"
    exit 1
fi
echo "machine boundary: clean"
