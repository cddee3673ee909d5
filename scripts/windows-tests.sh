#!/usr/bin/env bash
# The Windows build (scripts/windows.sh) played under Wine, checked against the Linux
# build's headless runner:
# 1. the golden sessions replayed by snarlwyrm-headless.exe with --check-hashes, retrace by
#    retrace, and their standard output and error, snarl.dat, speaker log and the
#    speaker's sound as the window's voice renders it (--speaker-audio) byte for byte the
#    Linux runner's;
# 2. the high-score table's save on Wine's file system: runs killed from outside halfway
#    through writing the new table, with it whole beside the old one, and just after it
#    took the old one's place, leave the old table, the old, and the new; the next start
#    clears what a killed save left; a table that cannot be read is never replaced;
# 3. the window (scripts/e2e-windows.sh): the title, a game, a name into the table, the
#    table again at the next start from an %APPDATA%\Snarlwyrm whose name is not ASCII,
#    the window's recording replayed on Linux to the same table, and a golden session
#    watched from a folder whose name is not ASCII, its sound through SDL's disk audio
#    driver held, as the Linux window's, to the runner's speaker log.
#
# usage: scripts/windows-tests.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#        (default: build-windows/game and build)
# Each part runs in a scratch directory with a Wine prefix of its own; it is kept, and
# named, when a check fails.
set -uo pipefail
tag=windows-tests
top=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:-$top/build-windows/game}" && pwd) || exit 2
linux=$(cd "${2:-$top/build}" && pwd) || exit 2
for f in "$win/snarlwyrm-headless.exe" "$win/snarlwyrm.exe" "$linux/snarlwyrm-headless" "$linux/snarlwyrm" "$linux/SNARL14.PIC"; do
    [ -e "$f" ] || { echo "$tag: $f is missing" >&2; exit 2; }
done
command -v wine > /dev/null || { echo "$tag: needs wine (scripts/install-deps.sh installs it)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-$tag.XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
fail() { echo "$tag: FAILED: $*" >&2; failures=$((failures + 1)); }
note() { echo "$tag: $*"; }
# The prefix once for every part; its own wineserver, ended at the end.
wineboot -i > "$work/wineboot.log" 2>&1 || { echo "$tag: wineboot failed: $(tail -5 "$work/wineboot.log")" >&2; exit 1; }
trap 'wineserver -k 2> /dev/null' EXIT

# ---- 1. the golden sessions -----------------------------------------------------------
golden=$top/tests/golden
for name in title-options name-entry insect-wave; do
    for side in linux windows; do
        d=$work/golden/$name/$side
        mkdir -p "$d"
        if [ $side = linux ]; then
            run=("$linux/snarlwyrm-headless")
        else
            run=(wine "$win/snarlwyrm-headless.exe")
        fi
        (cd "$d" && "${run[@]}" --replay "$golden/$name.rec" --check-hashes "$golden/$name.hashes.gz" \
            --speaker-log speaker.log --speaker-audio speaker.raw > out.txt 2> err.txt; echo $? > status)
    done
    l=$work/golden/$name/linux w=$work/golden/$name/windows
    [ "$(cat "$w/status")" = 0 ] || { fail "$name under Wine: status $(cat "$w/status"): $(head -3 "$w/err.txt")"; continue; }
    [ "$(cat "$l/status")" = 0 ] || { fail "$name on Linux: status $(cat "$l/status")"; continue; }
    same=1
    for f in out.txt err.txt snarl.dat speaker.log speaker.raw; do
        cmp -s "$l/$f" "$w/$f" || { fail "$name: $f differs from the Linux runner's ($l/$f, $w/$f)"; same=0; }
    done
    [ $same = 1 ] && note "$name: every retrace's screen, the output, snarl.dat, the speaker's $(wc -l < "$w/speaker.log") changes and its $(($(stat -c %s "$w/speaker.raw") / 4)) samples as on Linux"
done

# ---- 2. the table's save, killed ---------------------------------------------------------
# A game to the table: PLAY clicked, three seconds of fire, Esc, a key, NAME, Enter twice.
session() {
    cat << SESSION
@500 move 120 188
+10 press left
+120 release left
+500 press left
+3000 release left
+10 key esc
+300 key space
+500 type $1
+10 key enter
+10 key enter
+300 key esc
+500 move 280 188
+10 press left
+120 release left
SESSION
}
d=$work/saves
play() { # play DIR NAME [TABLE [RUNNER-OPTIONS...]]: the game in DIR, from TABLE if given
    local dir=$1 name=$2 table=${3:-}
    shift $(($# < 3 ? $# : 3))
    mkdir -p "$dir"
    cp "$linux/SNARL14.PIC" "$dir/"
    session "$name" > "$dir/session.txt"
    [ -n "$table" ] && cp "$table" "$dir/snarl.dat"
    (cd "$dir" && exec wine "$win/snarlwyrm-headless.exe" --script session.txt --max-seconds 60 "$@" -- -notest > out.txt 2> err.txt)
}
play "$d/first" AAA
play "$d/second" BBB "$d/first/snarl.dat"
old=$d/first/snarl.dat new=$d/second/snarl.dat
[ -s "$old" ] && [ -s "$new" ] && ! cmp -s "$old" "$new" ||
    fail "two games did not give two tables ($d): the kills would prove nothing"
# Runs killed from outside at moments of the save where the runner holds it still
# (--pause-in-save): halfway through writing the table's new bytes; with them whole beside
# the old table; with them synced too, at the one rename that gives them the table's name;
# at the rename after the old table stepped aside to a name of its own (Windows renames no
# file over an open one, and the saving game holds the table open for its lock); just
# after the new file took its place. What a player finds at the next start must be the old
# table up to the rename and the new one after it. A table written over in place would be
# torn at the first moment; one deleted before the new file takes its name would be gone.
quit_at_title() { # the next start in DIR: the title, then QUIT
    mkdir -p "$1"
    cp "$linux/SNARL14.PIC" "$1/"
    printf '@1500 move 280 188\n+10 press left\n+120 release left\n' > "$1/session.txt"
    (cd "$1" && exec wine "$win/snarlwyrm-headless.exe" --script session.txt --max-seconds 60 -- -notest > out.txt 2> err.txt)
}
killed() { # killed STEP EXPECTED: a run killed at STEP leaves the EXPECTED table
    local k=$d/killed-$1 deadline
    mkdir -p "$k"
    play "$k" BBB "$old" --pause-in-save "$1" &
    local pid=$!
    deadline=$(($(date +%s) + 90))
    until grep -q "paused in the save: $1" "$k/err.txt" 2> /dev/null; do
        if ! kill -0 $pid 2> /dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
            fail "the run to be killed at '$1' never reached it ($k)"
            wineserver -k 2> /dev/null
            wait $pid 2> /dev/null
            return
        fi
        sleep 0.05
    done
    wineserver -k 2> /dev/null # every process of the prefix, killed
    wait $pid 2> /dev/null
    wineserver -w 2> /dev/null
    local left found
    left=$(find "$k" -maxdepth 1 -name '.snarl.dat.snarlwyrm-*' | wc -l)
    # Held in the middle of a save, the new file (and an old table aside) are there beside
    # the table; before the rename there must be some of them.
    [ "$2" = new ] || [ "$left" -gt 0 ] || { fail "a run killed at '$1' left no new file: it was not in the middle of a save ($k)"; return; }
    # The next start: what a killed save left is cleared or put back.
    mkdir -p "$k/next"
    find "$k" -maxdepth 1 -type f -name '*snarl.dat*' -exec cp {} "$k/next/" \;
    quit_at_title "$k/next"
    if cmp -s "$k/next/snarl.dat" "$old"; then found=old; elif cmp -s "$k/next/snarl.dat" "$new"; then found=new;
    elif [ -e "$k/next/snarl.dat" ]; then found="neither old nor new"; else found=no; fi
    if [ "$found" != "$2" ]; then
        fail "a run killed at '$1' left a table $found at the next start, not the $2 ($k)"
        return
    fi
    [ -z "$(find "$k/next" -maxdepth 1 -name '.snarl.dat.*')" ] ||
        { fail "the next start left the killed save's files ($k/next)"; return; }
    note "killed at '$1': the $found table at the next start, $left file(s) of the save cleared"
}
killed writing old
killed written old
killed naming old
killed aside old
killed placed new
# Windows renames no file over an open one, so the old table steps aside to a name of its
# own before the new one takes its place: a run ended between the two left the old table
# under that name and none under its own, and the next start puts it back.
mkdir -p "$d/aside"
cp "$old" "$d/aside/.snarl.dat.snarlwyrm-abc123.old"
play "$d/aside" BBB
if cmp -s "$d/aside/snarl.dat" "$new" && [ -z "$(find "$d/aside" -maxdepth 1 -name '.snarl.dat.*')" ]; then
    note "an old table left aside by a save ended between its renames: back in its place at the next start"
else
    fail "the old table left aside was not put back in its place at the next start ($d/aside)"
fi
# The next start clears only the game's own leftovers: hidden, with the game's mark, six
# lowercase letters or digits, no larger than a table. A player's files of names like
# them are left, as on Linux.
mkdir -p "$d/leftovers"
cp "$old" "$d/leftovers/snarl.dat"
head -c 100 "$old" > "$d/leftovers/.snarl.dat.snarlwyrm-k3j9az.tmp"
theirs=(snarl.dat-backup.tmp snarl.dat-mytab1.tmp .snarl.dat.snarlwyrm-K3J9AZ.tmp
        .snarl.dat.snarlwyrm-k3j9a.tmp snarl.dat.snarlwyrm-k3j9az.tmp .snarl.dat.snarlwyrm-k3j9az)
for f in "${theirs[@]}"; do echo "the player's" > "$d/leftovers/$f"; done
head -c 381 /dev/zero > "$d/leftovers/.snarl.dat.snarlwyrm-abcdef.tmp" # larger than a table
theirs+=(.snarl.dat.snarlwyrm-abcdef.tmp)
quit_at_title "$d/leftovers"
[ ! -e "$d/leftovers/.snarl.dat.snarlwyrm-k3j9az.tmp" ] || fail "the game's own leftover was not cleared ($d/leftovers)"
for f in "${theirs[@]}"; do
    [ -e "$d/leftovers/$f" ] || fail "the player's $f was taken for a leftover ($d/leftovers)"
done
note "the next start cleared the game's leftover and left the player's ${#theirs[@]} files of names like it"
# The new table is made hidden (as its leading dot hides it on Linux) and shown before it
# takes the table's name: a rename keeps the attribute.
(cd "$d/second" && wine cmd /c attrib snarl.dat > attrib.txt 2>&1)
grep -q 'snarl\.dat' "$d/second/attrib.txt" && ! tr -d '\r' < "$d/second/attrib.txt" | grep -q '^[A-Z ]*H' ||
    fail "the saved table is a hidden file: $(tr -d '\r' < "$d/second/attrib.txt")"
# A table that cannot be read is never replaced.
head -c 380 /dev/urandom > "$d/unreadable.dat"
play "$d/unreadable" CCC "$d/unreadable.dat"
cmp -s "$d/unreadable/snarl.dat" "$d/unreadable.dat" ||
    fail "a table that could not be read was replaced ($d/unreadable)"
grep -q . "$d/unreadable/out.txt" "$d/unreadable/err.txt" || fail "the unreadable table was not reported"
note "the save: old or new table only; an unreadable table left as it was"

# ---- the program's own answers ----------------------------------------------------------
# --help and --version as the Linux game answers them, but for where the files are kept.
(cd "$work" && wine "$win/snarlwyrm.exe" --version > version.txt 2>&1 && wine "$win/snarlwyrm.exe" --help > help.txt 2>&1) ||
    fail "snarlwyrm.exe --help or --version failed"
[ "$(cat "$work/version.txt")" = "$("$linux/snarlwyrm" --version)" ] ||
    fail "snarlwyrm.exe --version says \"$(cat "$work/version.txt")\", not the Linux game's"
diff <(head -10 "$work/help.txt") <("$linux/snarlwyrm" --help | head -10) > /dev/null &&
    grep -qxF 'Scores, settings, screenshots and recordings are kept in %APPDATA%\Snarlwyrm.' "$work/help.txt" ||
    fail "snarlwyrm.exe --help is not the Linux game's lines with %APPDATA%\\Snarlwyrm ($work/help.txt)"

# ---- 3. the window ------------------------------------------------------------------------
# The prefix's programs started without a display: the window's run starts them again
# with its own.
wineserver -k 2> /dev/null
wineserver -w 2> /dev/null
SNARLWYRM_WINE_PREFIX=$WINEPREFIX "$top/scripts/e2e-windows.sh" "$win" "$linux" || fail "the window under Wine (scripts/e2e-windows.sh)"

if [ $failures -eq 0 ]; then
    rm -rf "$work"
    echo "$tag: 3 passed, 0 failed"
    exit 0
fi
echo "$tag: $failures checks failed; the runs are kept in $work" >&2
exit 1
