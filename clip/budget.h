// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one clip may cost, whatever its file says. The clips are files a
// parent may replace with anything, so every part of a clip's decoding is
// bounded here, in one place: the pictures the decoder may hold, the packets
// read ahead, the sound converted ahead, the size of any one packet or
// allocation, and how much one step may read. A clip whose picture lies past
// a bound fails at once with the box that says it is too large; one whose
// sound alone does plays its picture in silence.
//
// The game's own clips (200 x 200 Motion JPEG, 22 kHz mono sound) use about
// 1 MiB of all this: a few frames of 80 KiB, packets of 20 KiB, 3 s of sound.

#include "clip/sequence_header.h"

#include <QtGlobal>

#include <optional>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/pixfmt.h>
}

namespace clip::budget {

inline constexpr qint64 MiB = 1024 * 1024;

// Everything one clip holds at once, at most: its picture decoder's share
// below, and room for the rest (the decoder probing the stream before, the
// packets and sound queued, the pictures converted for the view).
inline constexpr qint64 clipBytes = 192 * MiB;

// The largest picture, in pixels (4096 x 4096: 24 MiB a frame in YUV 4:2:0).
inline constexpr qint64 largestPicture = 4096 * 4096;
// The frames a picture decoder keeps besides the one it decodes into, where
// neither its codec nor its stream's header says: as many as a stream may
// refer back to (16 in H.264 and HEVC), and a few in its delay.
inline constexpr int referenceFrames = 18;
// Of the clip's budget, its picture decoder may use this much: its frames,
// the tables it keeps with each, and each of its threads' own.
//
// Ordinary video up to 2160p at 8 bits must fit, which 96 MiB did not. At
// 2160p a frame is 12.5 MB. H.264 with 4 references keeps 4 besides the one
// it decodes into, HEVC as x265 makes it with 4 references 5 (its buffer of
// 5, and FFmpeg makes the next before it lets the oldest go), with 2 to 6 MB
// of motion tables each. Measured with FFmpeg 5.1 on two decoder threads,
// holding the frame the player converts: the decoder took 138 MiB for H.264
// and 136 MiB for HEVC, HEVC 112 MiB even on one thread. 160 MiB holds
// either on two threads, and what is counted for them (143 and 147 MiB).
inline constexpr qint64 pictureFramesBytes = 160 * MiB;
// Pictures this large are decoded on several threads, as many as the
// machine has up to mostThreads and the budget holds, each with one frame
// more in flight; smaller ones decode fast enough on one.
inline constexpr qint64 threadedPixels = 1920 * 1080;
inline constexpr int mostThreads = 4;
// The pictures converted for the view and waiting for their time: enough to
// ride out a slow frame, few enough to keep a screen-sized queue small. The
// decoding thread makes the next one as soon as the player takes one, and
// converting one of the game's clips takes a few milliseconds: two cover
// 130 ms of a 15 fps clip, and a third cost a screen-sized picture more.
inline constexpr qsizetype queuedPictures = 2;

// The bytes one stream's queue holds at most, each packet counted as at
// least packetCost (so that tiny packets, one sample frame each, count their
// keep too).
inline constexpr qint64 queuedBytes = 2 * MiB;
// The largest packet, as large as the largest picture uncompressed (4:4:4 at
// 8 bits): a larger one is refused, and its stream given up.
inline constexpr qint64 largestPacket = 48 * MiB;
// The largest single allocation FFmpeg may make for the module: a file that
// claims a larger chunk is refused before the memory is taken.
inline constexpr qint64 largestAllocation = 64 * MiB;

// The clip's sound decoded ahead of the clock, in microseconds, and what
// one decoded chunk may come to once converted: more is refused, and the
// clip plays in silence.
inline constexpr qint64 soundAheadUs = 1'000'000;
// The most sound kept ahead of what the output has taken (a sound server
// that hangs takes none), in microseconds.
inline constexpr qint64 soundQueuedUs = 3'000'000;
inline constexpr qint64 soundChunkBytes = 4 * MiB;

// What one step of the decoding thread may read: bytes, however small the
// packets (every packet counts as at least packetCost), and time.
inline constexpr qint64 bytesPerStep = 1 * MiB;
inline constexpr qint64 packetCost = 256;
// A packet's cost against the queues and the step.
constexpr qint64 costOf(qint64 packetBytes)
{
    return packetBytes > packetCost ? packetBytes : packetCost;
}
inline constexpr int msPerStep = 20;

// The ghost's sound, decoded whole: anything after this is cut off.
inline constexpr qint64 longestSoundUs = 30'000'000;

// What a picture decoder holds for a stream: the pictures' size and
// sampling, the frames it keeps besides the one it decodes into, and its
// threads.
struct PictureNeeds {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    // The decoder's format once known, or else the header's sampling.
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int chroma = 1; // 0: 4:0:0, 1: 4:2:0, 2: 4:2:2, 3: 4:4:4
    int bitDepth = 8;
    int keptFrames = referenceFrames;
    int threads = 1;
};

// The needs of a stream with these parameters and, where it has one, this
// sequence header. The frames kept are what the header declares for H.264
// and HEVC, VP9's 8 reference slots, VP8's 3, the 2 of MPEG-1, MPEG-2 and
// MPEG-4 video (DivX, Xvid) and H.263, none for a codec of still pictures,
// and referenceFrames where none of these says. The larger of the parameters' size and the header's holds;
// before the format is known, the header's sampling, or without one the
// least any format takes, 4:2:0 at 8 bits.
PictureNeeds pictureNeeds(const AVCodecParameters &parameters, const std::optional<SequenceHeader> &header);
// One frame's pixels as a decoder makes them, its padding included.
qint64 frameBytes(const PictureNeeds &needs);
// The frames alive at once: those kept, the one decoded into, one more in
// flight for each further thread, and the one the player converts.
int heldFrames(const PictureNeeds &needs);
// All the decoder holds: those frames with the tables it keeps with each,
// and its threads' own tables.
qint64 pictureDecoderBytes(const PictureNeeds &needs);
// No larger than the largest picture, and its decoder within
// pictureFramesBytes.
bool pictureFits(const PictureNeeds &needs);
// The most threads, up to most, the decoder may have within the budget: at
// least 1, and 1 for pictures smaller than threadedPixels.
int threadsWithin(PictureNeeds needs, int most);

} // namespace clip::budget
