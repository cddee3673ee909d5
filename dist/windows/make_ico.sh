#!/bin/sh
# make_ico.sh OUT.ico PNG...: an icon file holding each PNG (square, at most 256 pixels)
# as one of its sizes, as Windows reads them since Vista.
set -eu
out=$1
shift
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
{
    le16 0
    le16 1 # an icon
    le16 $#
    offset=$((6 + 16 * $#))
    for png; do
        # The width is in the PNG's header (bytes 16 to 19, big-endian); 256 is written as 0.
        size=$(od -An -tu1 -j18 -N2 "$png" | awk '{ print $1 * 256 + $2 }')
        bytes=$(wc -c < "$png")
        le16 $((size % 256 | size % 256 << 8))
        le16 0    # no palette
        le16 1    # one plane
        le16 32   # bits a pixel
        le32 "$bytes"
        le32 $offset
        offset=$((offset + bytes))
    done
    cat "$@"
} > "$out"
