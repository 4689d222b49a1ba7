#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the clips of fuzz_clip's corpus that are made rather than found:
#
#   ac3-six-channels-then-one   AC3 sound in 5.1 that goes on in mono
#   mp2-two-channels-then-one   MP2 sound in stereo that goes on in mono
#   h264-sixteen-references     H.264 at 4096 x 4096, 4:4:4 at 10 bits, 16
#                               frames referred to: past the memory budget
#   pcm-chunk-of-20-mb          8-bit sound whose one chunk claims 20 MB,
#                               the file cut short after its first bytes
#
# each in an AVI of a few kB (the H.264 one a few tens). The sound of the
# first two is two stretches encoded apart and joined in one stream, as a
# recording from the TV changes its layout at a cut; both change within the
# first packets, so that the fuzz target's few rounds reach the change. The
# AVIs' padding (their JUNK chunks) is left out.
#
#   tests/fuzz/corpus/make-fuzz_clip.sh    writes into fuzz_clip/ beside it
set -eu
corpus="$(cd "$(dirname "$0")" && pwd)/fuzz_clip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -v error -nostdin -y "$@"; }

cat >"$work/strip.py" <<'EOF'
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

# stripped NAME: the AVI made as $work/NAME.avi, without its padding, into
# the corpus.
stripped() { python3 "$work/strip.py" "$work/$1.avi" "$corpus/$1"; }

# layout_change NAME CODEC CHANNELS BITRATE: CHANNELS for 0.12 s, then one.
layout_change() {
  for count in "$3" 1; do
    ff -f lavfi -i "sine=frequency=440:duration=0.12:sample_rate=48000" -ac "$count" \
      -c:a "$2" -b:a "$4" -flags +bitexact "$work/part$count.$2"
  done
  cat "$work/part$3.$2" "$work/part1.$2" >"$work/sound.$2"
  ff -f lavfi -i "testsrc=size=16x16:rate=5:duration=0.4" -i "$work/sound.$2" \
    -c:v mjpeg -q:v 31 -c:a copy -fflags +bitexact -flags +bitexact "$work/$1.avi"
  stripped "$1"
}

layout_change ac3-six-channels-then-one ac3 6 96k
layout_change mp2-two-channels-then-one mp2 2 64k

ff -f lavfi -i "color=black:size=4096x4096:rate=25:duration=0.04" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv444p10le -x264-params ref=16 -fflags +bitexact -flags +bitexact "$work/h264-sixteen-references.avi"
stripped h264-sixteen-references

ff -f lavfi -i "testsrc=size=16x16:rate=5:duration=0.4" -f lavfi -i "sine=duration=0.4:sample_rate=8000" \
  -c:v mjpeg -q:v 31 -c:a pcm_u8 -fflags +bitexact -flags +bitexact "$work/pcm-chunk-of-20-mb.avi"
stripped pcm-chunk-of-20-mb
# The first sound chunk claims 20 MB; the file ends 256 bytes into it.
python3 - "$corpus/pcm-chunk-of-20-mb" <<'EOF'
import struct
import sys

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.index(b"01wb", data.index(b"movi"))
data[at + 4:at + 8] = struct.pack("<I", 20 * 1024 * 1024)
open(path, "wb").write(data[:at + 8 + 256])
EOF

ls -l "$corpus/ac3-six-channels-then-one" "$corpus/mp2-two-channels-then-one" \
  "$corpus/h264-sixteen-references" "$corpus/pcm-chunk-of-20-mb"
