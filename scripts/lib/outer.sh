# The outer half of the scripts that play in a private X session (scripts/e2e-*.sh,
# record-golden.sh): what a run needs, then the script itself again as
# "$0 --inside WORK ARG..." in a scratch directory of its own, under a deadline. Sourced,
# not run; the caller sets `tag` (its name in messages) first.

# need_build [DIR]: the build directory (default $BUILD_DIR, else ./build) as an absolute
# path in `build`.
need_build() {
    build=$(cd "${1:-${BUILD_DIR:-build}}" 2> /dev/null && pwd) ||
        { echo "$tag: no build directory ${1:-${BUILD_DIR:-build}}" >&2; exit 2; }
}

# need_files FILE...: every one is there.
need_files() {
    local f
    for f; do
        [ -e "$f" ] || { echo "$tag: $f is missing" >&2; exit 2; }
    done
}

# need_game: the game, the headless runner and the title picture of the build (or where
# SNARLWYRM_EXE, SNARLWYRM_HEADLESS_EXE and SNARLWYRM_PICTURE name them), exported for the
# inside and every one there. After need_build.
need_game() {
    export SNARLWYRM_EXE=${SNARLWYRM_EXE:-$build/snarlwyrm}
    export SNARLWYRM_HEADLESS_EXE=${SNARLWYRM_HEADLESS_EXE:-$build/snarlwyrm-headless}
    export SNARLWYRM_PICTURE=${SNARLWYRM_PICTURE:-$build/SNARL14.PIC}
    need_files "$SNARLWYRM_EXE" "$SNARLWYRM_HEADLESS_EXE" "$SNARLWYRM_PICTURE"
}

# need_second_window: the build's minimal_window (or where SNARLWYRM_SECOND_WINDOW names
# it), the window that takes the focus from the game's, exported. After need_build.
need_second_window() {
    export SNARLWYRM_SECOND_WINDOW=${SNARLWYRM_SECOND_WINDOW:-$build/minimal_window}
    need_files "$SNARLWYRM_SECOND_WINDOW"
}

# need_tools TOOL...: every one is on the PATH.
need_tools() {
    local t
    for t; do
        command -v "$t" > /dev/null ||
            { echo "$tag: needs $t (scripts/install-deps.sh installs it)" >&2; exit 2; }
    done
}

# run_inside SECONDS [ARG...]: "$0 --inside WORK ARG..." in a new scratch directory WORK,
# the whole run, X server included, one process group under a deadline of SECONDS. WORK
# is removed after a pass and kept, and named, after a failure. Returns the run's status.
run_inside() {
    local seconds=$1 work status
    shift
    work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-$tag.XXXXXX") || exit 2
    timeout -k 5 "$seconds" "$0" --inside "$work" "$@"
    status=$?
    [ $status -eq 124 ] && echo "$tag: FAILED: the run took longer than $seconds s" >&2
    if [ $status -eq 0 ]; then
        rm -rf "$work"
    else
        echo "$tag: its screenshots and logs are kept in $work" >&2
    fi
    return $status
}
