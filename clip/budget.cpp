// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/budget.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

namespace clip::budget {

namespace {

// What a decoder keeps beside a frame's pixels, in bytes per 16 pixels: the
// tables it keeps with each frame (motion vectors, above all), and those each
// of its threads has of its own. From the tables FFmpeg 5.1 makes, and
// checked against what decoding 2160p took on one thread and on two.
struct Tables {
    int perFrame;
    int perThread;
};

Tables tablesOf(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_H264: // two lists of a vector per 4 x 4 block; each thread's tables per macroblock
        return {8, 32};
    case AV_CODEC_ID_HEVC: // a vector field per 4 x 4 block; each thread's tables per block
        return {12, 4};
    default:
        return {4, 16};
    }
}

int keptFramesOf(AVCodecID codec, const std::optional<SequenceHeader> &header)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY))
        return 0;
    switch (codec) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
        return header ? header->keptFrames : referenceFrames;
    case AV_CODEC_ID_VP9:
        // Its 8 reference slots, and the frame before, whose motion vectors
        // the next one may use.
        return 8 + 1;
    case AV_CODEC_ID_VP8:
        return 3 + 1;
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_H263:
        return 2;
    default:
        return referenceFrames;
    }
}

} // namespace

PictureNeeds pictureNeeds(const AVCodecParameters &parameters, const std::optional<SequenceHeader> &header)
{
    PictureNeeds needs;
    needs.codec = parameters.codec_id;
    needs.width = parameters.width;
    needs.height = parameters.height;
    if (header) {
        needs.width = std::max(needs.width, header->width);
        needs.height = std::max(needs.height, header->height);
        needs.chroma = header->chroma;
        needs.bitDepth = header->bitDepth;
    }
    needs.format = AVPixelFormat(parameters.format);
    needs.keptFrames = keptFramesOf(parameters.codec_id, header);
    return needs;
}

qint64 frameBytes(const PictureNeeds &needs)
{
    // As FFmpeg lays a frame out: lines aligned to 64 pixels, rows to 32,
    // and a few more below.
    const int width = (std::clamp(needs.width, 1, 1 << 16) + 63) / 64 * 64;
    const int height = (std::clamp(needs.height, 1, 1 << 16) + 31) / 32 * 32 + 2;
    if (needs.format != AV_PIX_FMT_NONE) {
        const int bytes = av_image_get_buffer_size(needs.format, width, height, 1);
        if (bytes > 0)
            return bytes;
    }
    const qint64 luma = qint64(width) * height * (needs.bitDepth > 8 ? 2 : 1);
    switch (needs.chroma) {
    case 3:
        return luma * 3;
    case 2:
        return luma * 2;
    default:
        return luma * 3 / 2;
    }
}

int heldFrames(const PictureNeeds &needs)
{
    return needs.keptFrames + std::max(needs.threads, 1) + 1;
}

qint64 pictureDecoderBytes(const PictureNeeds &needs)
{
    const qint64 pixels = qint64(std::max(needs.width, 0)) * std::max(needs.height, 0);
    const Tables tables = tablesOf(needs.codec);
    const qint64 perFrame = frameBytes(needs) + pixels * tables.perFrame / 16;
    return heldFrames(needs) * perFrame + std::max(needs.threads, 1) * pixels * tables.perThread / 16;
}

bool pictureFits(const PictureNeeds &needs)
{
    return needs.width > 0 && needs.height > 0 && qint64(needs.width) * needs.height <= largestPicture
        && pictureDecoderBytes(needs) <= pictureFramesBytes;
}

int threadsWithin(PictureNeeds needs, int most)
{
    if (qint64(needs.width) * needs.height < threadedPixels)
        return 1;
    for (needs.threads = std::max(most, 1); needs.threads > 1; --needs.threads)
        if (pictureFits(needs))
            break;
    return needs.threads;
}

} // namespace clip::budget
