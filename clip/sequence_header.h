// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an H.264 or HEVC stream's sequence header declares about its
// pictures: their size and sampling, and how many decoded frames the stream
// may keep for reference and for their turn to be shown. The picture budget
// (clip/budget.h) counts a decoder's frames from it before any of the stream
// is decoded, so the header is read here, by a small reader of its own that
// never reads past the bytes it is given.
//
// Threads: plain functions on the caller's bytes.

#include <QtGlobal>

#include <optional>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace clip {

struct SequenceHeader {
    int width = 0; // in pixels, as coded
    int height = 0;
    int chroma = 1;   // 0: 4:0:0, 1: 4:2:0, 2: 4:2:2, 3: 4:4:4
    int bitDepth = 8; // the deeper of the picture's planes
    // The frames a decoder keeps besides the one it decodes into: those the
    // stream refers back to, and those that wait for their turn.
    int keptFrames = 0;
};

// The first sequence header of the codec in the bytes: a stream's extra data
// (the MP4 style's configuration record, or start-code separated units) or
// the start of a packet. Nothing when there is none, or it cannot be read.
std::optional<SequenceHeader> sequenceHeaderIn(AVCodecID codec, const uint8_t *bytes, qsizetype size);

} // namespace clip
