#!/usr/bin/env bash
# Takes the game's screenshots in docs/screenshots again (docs/screenshots/README.md says
# what each shows; the page's are tests/web/page_screenshots.mjs's): each a `shot` of the headless runner playing a script of its own in
# a scratch directory with the build's SNARL14.PIC and no snarl.dat, the same script
# giving the same picture, then shown as the window shows it at 960 x 720: every pixel
# three times across and three down, smoothed onto the 4:3 of the screen.
#
# usage: scripts/screenshots.sh [BUILD_DIR]      (default build; needs ImageMagick)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$top/docs/screenshots
command -v convert > /dev/null || { echo "screenshots: needs convert (ImageMagick)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/snarlwyrm-screenshots.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The menu's PLAY clicked at MS.
play() { echo "@$1 move 120 190"; echo "@$(($1 + 50)) press left"; echo "@$(($1 + 100)) release left"; }
# Fire held from FROM to TO while the mouse sweeps the zone across and back every 4 s and
# up and down its rows, a move every 40 ms (the whole-game tests' sweep).
sweep() {
    awk -v from="$1" -v to="$2" 'BEGIN {
        print "@" from " press left"
        for (t = from; t < to; t += 40) {
            phase = (t - from) % 4000
            x = phase < 2000 ? int(318 * phase / 2000) : int(318 * (4000 - phase) / 2000)
            print "@" t " move " x " " (150 + (i++ * 7) % 41)
        }
        print "@" to " release left"
    }'
}
# Invincibility ON from the options screen, at Difficulty Level DIFFICULTY (1 to 4).
options() {
    echo "@2000 move 40 188"; echo "@2050 press left"; echo "@2100 release left"
    local t=2500 k keys=()
    for ((k = 1; k < $1; ++k)); do keys+=(right); done
    for k in "${keys[@]}" down right down down down enter; do
        echo "@$t key $k"
        t=$((t + 50))
    done
}

# shoot NAME: the script on standard input, played until its shot (its last line).
shoot() {
    local dir=$work/$1
    mkdir -p "$dir"
    cp "$build/SNARL14.PIC" "$dir/"
    sort -t' ' -k1.2n -s | sed '$p; $s/^@\([0-9]*\) .*/+10 quit/' > "$dir/script.txt"
    (cd "$dir" && "$build/snarlwyrm-headless" --script script.txt -- -notest > /dev/null)
    convert "$dir/$1.png" -scale 960x600\! -filter Triangle -resize 960x720\! "$out/$1.png"
    echo "screenshots: $out/$1.png"
}

echo "@3000 shot title.png" | shoot title
{ play 2500; echo "@3000 move 160 180"; echo "@4500 shot chain.png"; } | shoot chain
{ play 2500; sweep 3000 10000; echo "@10000 shot game.png"; } | shoot game
{ options 4; play 3450; sweep 3950 70000; echo "@70000 shot insect_wave.png"; } | shoot insect_wave
{ options 4; play 3450; sweep 3950 143470; echo "@143470 shot flyers.png"; } | shoot flyers
# Levels 1, 2, 3 and 5 of one game begun at level 1.
for shot in 1:20000 2:48000 3:88000 5:232000; do
    level=${shot%:*} ms=${shot#*:}
    { options 1; play 3450; sweep 3950 "$ms"; echo "@$ms shot level-$level.png"; } | shoot "level-$level"
done
