#!/usr/bin/env bash
# Checks what `cmake --install` puts on a system, without a display:
#  1. installed into a DESTDIR under /usr, exactly the expected files and nothing else, each
#     of them checked (the desktop entry and the AppStream file by their validators, the
#     manual page by man, the icons by their sizes, one version everywhere);
#  2. installed under a prefix of its own, the snarlwyrm command: where it makes the
#     player's game directory, the title picture it links there, and every argument passed
#     to the game untouched.
#
# usage: scripts/check-install.sh BUILD_DIR
# The build directory must be configured with the default places (SNARLWYRM_INSTALL_*).
# Needs desktop-file-validate, appstreamcli, man and ImageMagick's identify
# (scripts/install-deps.sh installs them). The scratch directory is kept when a check fails.
set -uo pipefail
tag=check-install
build=$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd) || exit 2
top=$(cd "$(dirname "$0")/.." && pwd)
for tool in desktop-file-validate appstreamcli man identify gzip; do
    command -v "$tool" > /dev/null ||
        { echo "$tag: needs $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-install.XXXXXX")
failures=0
fail() { echo "$tag: FAILED: $*" >&2; failures=$((failures + 1)); }
note() { echo "$tag: $*"; }

version=$("$build/snarlwyrm-headless" --version) || fail "snarlwyrm-headless --version failed"
version=${version#snarlwyrm-headless }
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the headless runner's version is \"$version\""
app=io.github.snarlwyrm.Snarlwyrm

# ---- 1. the files, in a DESTDIR ------------------------------------------------------
dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "$tag: FAILED: the install into a DESTDIR failed" >&2; exit 1; }
icons=()
for size in 16 22 24 32 48 64 128 256; do
    icons+=("usr/share/icons/hicolor/${size}x$size/apps/snarlwyrm.png")
done
expected=(
    usr/bin/snarlwyrm
    usr/libexec/snarlwyrm/snarlwyrm
    usr/share/snarlwyrm/SNARL14.PIC
    "usr/share/applications/$app.desktop"
    "usr/share/metainfo/$app.metainfo.xml"
    "${icons[@]}"
    usr/share/man/man6/snarlwyrm.6.gz
    usr/share/doc/snarlwyrm/copyright
    usr/share/doc/snarlwyrm/changelog.gz
)
printf '%s\n' "${expected[@]}" | sort > "$work/expected.txt"
(cd "$dest" && find . ! -type d | sed 's|^\./||' | sort) > "$work/installed.txt"
if ! cmp -s "$work/expected.txt" "$work/installed.txt"; then
    fail "the installed files are not the expected ones (< expected, > installed):"
    diff "$work/expected.txt" "$work/installed.txt" | grep '^[<>]' >&2
fi
note "installed $(wc -l < "$work/installed.txt") files"
# Nothing of DESTDIR may end up inside a file: it is where the files are staged only.
grep -rlF -- "$dest" "$dest" > /dev/null && fail "an installed file names the DESTDIR: $(grep -rlF -- "$dest" "$dest")"

# The command and the game.
launcher=$dest/usr/bin/snarlwyrm
[ -x "$launcher" ] || fail "usr/bin/snarlwyrm is not executable"
[ "$(head -1 "$launcher")" = "#!/bin/sh" ] || fail "usr/bin/snarlwyrm is not a /bin/sh script"
sh -n "$launcher" || fail "usr/bin/snarlwyrm does not parse"
grep -qx "game='/usr/libexec/snarlwyrm/snarlwyrm'" "$launcher" ||
    fail "usr/bin/snarlwyrm does not run /usr/libexec/snarlwyrm/snarlwyrm"
grep -qx "picture='/usr/share/snarlwyrm/SNARL14.PIC'" "$launcher" ||
    fail "usr/bin/snarlwyrm does not link /usr/share/snarlwyrm/SNARL14.PIC"
game=$dest/usr/libexec/snarlwyrm/snarlwyrm
[ -x "$game" ] && [ "$(head -c 4 "$game" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    fail "usr/libexec/snarlwyrm/snarlwyrm is not an executable program"
cmp -s "$dest/usr/share/snarlwyrm/SNARL14.PIC" "$build/SNARL14.PIC" ||
    fail "the installed SNARL14.PIC is not the one the build made"

# The desktop entry.
desktop=$dest/usr/share/applications/$app.desktop
desktop-file-validate "$desktop" > "$work/desktop.txt" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/desktop.txt")"
[ -s "$work/desktop.txt" ] && fail "desktop-file-validate warns: $(cat "$work/desktop.txt")"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = /usr/bin/snarlwyrm ] || fail "the desktop entry runs \"$(entry Exec)\""
[ "$(entry Icon)" = snarlwyrm ] || fail "the desktop entry's icon is \"$(entry Icon)\""
[ "$(entry Categories)" = "Game;ArcadeGame;" ] || fail "the desktop entry's categories are \"$(entry Categories)\""
note "desktop-file-validate: $(basename "$desktop") is valid"

# The AppStream file: valid, naming the desktop entry, with this version as its release.
metainfo=$dest/usr/share/metainfo/$app.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" > "$work/appstream.txt" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.txt")"
grep -q "<id>$app</id>" "$metainfo" || fail "the AppStream id is not $app"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
    fail "the AppStream file does not launch $app.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" ||
    fail "the AppStream file has no release $version"
grep -q '<screenshot type="default">' "$metainfo" || fail "the AppStream file has no screenshot"
note "appstreamcli validate: $(tail -1 "$work/appstream.txt")"

# The icons: each its own size, with transparency, as the build drew them.
for size in 16 22 24 32 48 64 128 256; do
    icon=$dest/usr/share/icons/hicolor/${size}x$size/apps/snarlwyrm.png
    got=$(identify -format '%m %wx%h %[channels]' "$icon" 2> /dev/null)
    [ "$got" = "PNG ${size}x$size srgba" ] || fail "the ${size}x$size icon is \"$got\""
    cmp -s "$icon" "$build/icons/$size.png" || fail "the ${size}x$size icon is not the one the build drew"
done

# The manual page: compressed without a time stamp, formatted without a warning, this
# version on its title line.
man_page=$dest/usr/share/man/man6/snarlwyrm.6.gz
gzip -t "$man_page" || fail "the manual page is not a gzip file"
[ "$(od -An -tx1 -j4 -N4 "$man_page" | tr -d ' ')" = 00000000 ] ||
    fail "the manual page's gzip header holds a time stamp"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" \
    > /dev/null 2> "$work/man.txt" || fail "man cannot format the manual page"
[ -s "$work/man.txt" ] && fail "man warns about the manual page: $(cat "$work/man.txt")"
zcat "$man_page" | head -1 | grep -q "^\.TH SNARLWYRM 6 \"[0-9-]*\" \"snarlwyrm $version\"" ||
    fail "the manual page's title line is not for version $version: $(zcat "$man_page" | head -1)"

# The copyright and the changelog, of this version.
copyright=$dest/usr/share/doc/snarlwyrm/copyright
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in Debian's machine-readable format"
zcat "$dest/usr/share/doc/snarlwyrm/changelog.gz" | head -1 | grep -q "^snarlwyrm ($version) " ||
    fail "the changelog's latest entry is not $version"
note "version $version in the runner, the AppStream file, the manual page and the changelog"

# ---- 2. the command, under a prefix of its own ---------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install2.log" 2>&1 ||
    { cat "$work/install2.log" >&2; echo "$tag: FAILED: the install under a prefix failed" >&2; exit 1; }
snarlwyrm=$prefix/bin/snarlwyrm
picture=$prefix/share/snarlwyrm/SNARL14.PIC
# The installed places follow the prefix given when installing, not the configured one.
grep -qx "Exec=$snarlwyrm" "$prefix/share/applications/$app.desktop" ||
    fail "under the prefix $prefix the desktop entry runs $(grep '^Exec=' "$prefix/share/applications/$app.desktop")"
grep -qx "game='$prefix/libexec/snarlwyrm/snarlwyrm'" "$snarlwyrm" ||
    fail "under the prefix $prefix the command does not run $prefix/libexec/snarlwyrm/snarlwyrm"
zcat "$prefix/share/man/man6/snarlwyrm.6.gz" | grep -qF "${picture//-/\\-}" ||
    fail "under the prefix $prefix the manual page does not name $picture"
mkdir -p "$work/elsewhere" "$work/home"
# run NAME HOME XDG_DATA_HOME ARGS...: the command from an unrelated directory, without a
# display (a game that got as far as its window would end there); its output in NAME.out
# and NAME.err, its status in $status.
run() {
    local name=$1 home=$2 data=$3
    shift 3
    (cd "$work/elsewhere" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        HOME="$home" XDG_DATA_HOME="$data" SDL_AUDIODRIVER=dummy "$snarlwyrm" "$@" \
        > "$work/$name.out" 2> "$work/$name.err")
    status=$?
}

# Every argument reaches the game as it is: the game's own answer to each first argument,
# run directly, is the command's answer too.
args_cases=('' '-NOTEST' '-notest ' 'two words' "it's \"quoted\"" '$HOME' '*' '-bad' $'new\nline')
n=0
for first in "${args_cases[@]}"; do
    n=$((n + 1))
    run "args$n" "$work/home" "" "$first" second
    (cd "$work/elsewhere" && timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        SDL_AUDIODRIVER=dummy "$prefix/libexec/snarlwyrm/snarlwyrm" "$first" second \
        > "$work/direct$n.out" 2> "$work/direct$n.err")
    direct_status=$?
    printf '\nUnknown argument: "%s"\n' "$first" > "$work/expected$n.out"
    if [ $status -ne 1 ] || [ $direct_status -ne 1 ] ||
        ! cmp -s "$work/args$n.out" "$work/expected$n.out" ||
        ! cmp -s "$work/direct$n.out" "$work/expected$n.out"; then
        fail "the first argument \"$first\": status $status, output \"$(cat "$work/args$n.out")\"; directly status $direct_status, \"$(cat "$work/direct$n.out")\""
    fi
done
note "${#args_cases[@]} odd first arguments reach the game untouched"

# A recording to watch named from where the player is reaches the game from there (one of
# another version: it is read and refused before any window).
sed 's/^game .*/game 0.0.1/' "$top/tests/golden/title-options.rec" > "$work/elsewhere/other.rec"
run watch "$work/home" "" --watch other.rec
rm "$work/elsewhere/other.rec"
[ $status -eq 3 ] && grep -q 'other.rec was recorded by version 0.0.1' "$work/watch.err" ||
    fail "--watch other.rec from the player's directory: status $status, \"$(cat "$work/watch.err")\""
note "a recording to watch is found where the player is"

# --help and --version are the command's own, answered before anything else: no game
# directory is made, and no HOME is needed.
rm -rf "$work/home/.local"
run help "" "" --help second
{ [ $status -eq 0 ] && [ "$(head -1 "$work/help.out")" = "Usage: snarlwyrm [-notest]" ] &&
    [ "$(sed -n 2p "$work/help.out")" = "       snarlwyrm --watch RECORDING" ] &&
    grep -q "man 6 snarlwyrm" "$work/help.out" && [ ! -s "$work/help.err" ]; } ||
    fail "snarlwyrm --help: status $status, \"$(cat "$work/help.out" "$work/help.err")\""
[ "$(wc -l < "$work/help.out")" -le 15 ] || fail "snarlwyrm --help is longer than a few lines"
# The game program answers with the same lines but for the last two (where the files are
# kept, and the manual), and the same version.
"$prefix/libexec/snarlwyrm/snarlwyrm" --help > "$work/program-help.out" 2>&1 ||
    fail "the game program's --help failed: $(cat "$work/program-help.out")"
cmp -s <(head -n -2 "$work/help.out") <(head -n -2 "$work/program-help.out") ||
    fail "the command's and the game program's --help differ: $(diff "$work/help.out" "$work/program-help.out")"
run version "" "" --version
[ $status -eq 0 ] && [ "$(cat "$work/version.out")" = "snarlwyrm $version" ] ||
    fail "snarlwyrm --version: status $status, \"$(cat "$work/version.out" "$work/version.err")\""
[ "$("$prefix/libexec/snarlwyrm/snarlwyrm" --version)" = "snarlwyrm $version" ] ||
    fail "the game program's --version is not \"snarlwyrm $version\""
[ -e "$work/home/.local" ] && fail "--help or --version made a game directory"
# A later --help is the game's, which looks only at its first argument.
run later "$work/home" "" -bad --help
[ $status -eq 1 ] && grep -q 'Unknown argument: "-bad"' "$work/later.out" ||
    fail "snarlwyrm -bad --help: status $status, \"$(cat "$work/later.out")\""
note "--help ($(wc -l < "$work/help.out") lines) and --version (\"$(cat "$work/version.out")\") answered by the command"

# The game directory: XDG_DATA_HOME when it is an absolute path, otherwise
# ~/.local/share; made for the player alone; the picture linked into it; nothing written
# where the command was started.
dir_cases=("$work/data:$work/data/snarlwyrm" ":$work/home/.local/share/snarlwyrm"
    "relative/data:$work/home/.local/share/snarlwyrm")
for case in "${dir_cases[@]}"; do
    data=${case%%:*} want=${case#*:}
    rm -rf "$work/data" "$work/home/.local"
    run dir "$work/home" "$data" -bad
    if [ ! -d "$want" ]; then
        fail "with XDG_DATA_HOME=\"$data\" the game directory $want was not made ($(cat "$work/dir.err"))"
        continue
    fi
    [ "$(stat -c %a "$want")" = 700 ] || fail "the game directory $want has mode $(stat -c %a "$want")"
    [ "$(readlink "$want/SNARL14.PIC")" = "$picture" ] ||
        fail "$want/SNARL14.PIC is not a link to $picture"
done
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the command wrote into the directory it was started in: $(ls -A "$work/elsewhere")"
[ -e "$work/elsewhere/relative" ] && fail "a relative XDG_DATA_HOME was used"
note "the game directory follows XDG_DATA_HOME, mode 700, the picture linked into it"

# An older version's picture, a stale copy or a link elsewhere, gives way to the installed
# one; the scores beside it are left alone.
dir=$work/data/snarlwyrm
run made "$work/home" "$work/data" -bad
printf 'scores' > "$dir/snarl.dat"
for stale in copy link; do
    rm -f "$dir/SNARL14.PIC"
    if [ $stale = copy ]; then
        printf 'an old picture' > "$dir/SNARL14.PIC"
    else
        ln -s /nonexistent/SNARL14.PIC "$dir/SNARL14.PIC"
    fi
    run stale "$work/home" "$work/data" -bad
    [ "$(readlink "$dir/SNARL14.PIC")" = "$picture" ] ||
        fail "a stale $stale of the picture was not replaced by a link to the installed one"
done
[ "$(cat "$dir/snarl.dat")" = scores ] || fail "the command touched snarl.dat"
[ -z "$(find "$dir" -name '.SNARL14.PIC.*')" ] || fail "the command left a half-made picture behind"
note "a stale picture is replaced, the scores are kept"

# Nowhere to keep the scores: a message and status 1, before the game starts.
(cd "$work/elsewhere" && env -u HOME -u XDG_DATA_HOME "$snarlwyrm" -bad > "$work/nohome.out" 2> "$work/nohome.err")
status=$?
[ $status -eq 1 ] && grep -q 'nowhere to keep the scores' "$work/nohome.err" && [ ! -s "$work/nohome.out" ] ||
    fail "without HOME and XDG_DATA_HOME: status $status, \"$(cat "$work/nohome.err")\""
chmod 500 "$work/home"
run unwritable "$work/home" "" -bad
chmod 700 "$work/home"
if [ "$(id -u)" -ne 0 ]; then # root writes anywhere
    [ $status -eq 1 ] && grep -q 'cannot make the game directory' "$work/unwritable.err" ||
        fail "with a home it cannot write to: status $status, \"$(cat "$work/unwritable.err")\""
fi

if [ $failures -eq 0 ]; then
    rm -rf "$work"
    note "passed"
    exit 0
fi
echo "$tag: $failures checks failed; files kept in $work" >&2
exit 1
