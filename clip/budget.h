// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one clip may cost, whatever its file says. The clips are files a
// parent may replace with anything, so every part of a clip's decoding is
// bounded here, in one place: the pictures the decoder may hold, the packets
// read ahead, the sound converted ahead, the size of any one packet or
// allocation, and how much one step may read. A clip whose picture lies past
// a bound fails at once with the format box; one whose sound alone does
// plays its picture in silence.
//
// The game's own clips (200 x 200 Motion JPEG, 22 kHz mono sound) use about
// 1 MiB of all this: a few frames of 80 KiB, packets of 20 KiB, 3 s of sound.

#include <QtGlobal>

extern "C" {
#include <libavcodec/codec_par.h>
}

namespace clip::budget {

inline constexpr qint64 MiB = 1024 * 1024;

// Everything one clip holds at once, at most.
inline constexpr qint64 clipBytes = 128 * MiB;

// The largest picture, in pixels (4096 x 4096: 24 MiB a frame in YUV 4:2:0).
inline constexpr qint64 largestPicture = 4096 * 4096;
// The frames a picture decoder may hold besides the one it decodes into: as
// many as a stream may refer back to (16 in H.264 and HEVC), and a few in
// its delay; a decoder of still pictures (Motion JPEG) keeps none.
inline constexpr int referenceFrames = 18;
// Of the clip's budget, its picture decoder's frames may use this much.
inline constexpr qint64 pictureFramesBytes = 96 * MiB;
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

// A picture stream of that size and format can be decoded within the budget:
// no larger than the largest picture, and its decoder's frames (at the
// stream's pixel format, or before it is known the least any format takes,
// 4:2:0 at 8 bits) within pictureFramesBytes.
bool pictureFits(const AVCodecParameters &parameters);

} // namespace clip::budget
