#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the clips of fuzz_clip's corpus that are made rather than found:
#
#   ac3-six-channels-then-one   AC3 sound in 5.1 that goes on in mono
#   mp2-two-channels-then-one   MP2 sound in stereo that goes on in mono
#
# each in an AVI with a few 16 x 16 pictures, a few kB in all. The sound is
# two stretches encoded apart and joined in one stream, as a recording from
# the TV changes its layout at a cut; both change within the first packets,
# so that the fuzz target's few rounds reach the change. The AVI's padding
# (its JUNK chunks) is left out.
#
#   tests/fuzz/corpus/make-fuzz_clip.sh    writes into fuzz_clip/ beside it
set -eu
corpus="$(cd "$(dirname "$0")" && pwd)/fuzz_clip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -v error -nostdin -y "$@"; }

# layout_change NAME CODEC CHANNELS BITRATE: CHANNELS for 0.12 s, then one.
layout_change() {
  for count in "$3" 1; do
    ff -f lavfi -i "sine=frequency=440:duration=0.12:sample_rate=48000" -ac "$count" \
      -c:a "$2" -b:a "$4" -flags +bitexact "$work/part$count.$2"
  done
  cat "$work/part$3.$2" "$work/part1.$2" >"$work/sound.$2"
  ff -f lavfi -i "testsrc=size=16x16:rate=5:duration=0.4" -i "$work/sound.$2" \
    -c:v mjpeg -q:v 31 -c:a copy -fflags +bitexact -flags +bitexact "$work/$1.avi"
  python3 - "$work/$1.avi" "$corpus/$1" <<'EOF'
import struct
import sys

data = open(sys.argv[1], "rb").read()


def strip(at, end):
    """The chunks from at to end without JUNK; lists stripped inside."""
    out = b""
    while at + 8 <= end:
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag in (b"RIFF", b"LIST"):
            body = body[:4] + strip(at + 12, at + 8 + size)
        if tag != b"JUNK":
            out += tag + struct.pack("<I", len(body)) + body + b"\0" * (len(body) & 1)
        at += 8 + size + (size & 1)
    return out


open(sys.argv[2], "wb").write(strip(0, len(data)))
EOF
}

layout_change ac3-six-channels-then-one ac3 6 96k
layout_change mp2-two-channels-then-one mp2 2 64k
ls -l "$corpus/ac3-six-channels-then-one" "$corpus/mp2-two-channels-then-one"
