// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/budget.h"

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavutil/imgutils.h>
}

namespace clip::budget {

namespace {

// The most a picture decoder for the stream may hold, in bytes; -1 without a
// size.
qint64 pictureDecoderBytes(const AVCodecParameters &parameters)
{
    if (parameters.width <= 0 || parameters.height <= 0)
        return -1;
    const qint64 pixels = qint64(parameters.width) * parameters.height;
    const auto format = AVPixelFormat(parameters.format);
    const int announced
        = format == AV_PIX_FMT_NONE ? -1 : av_image_get_buffer_size(format, parameters.width, parameters.height, 1);
    const qint64 frame = announced > 0 ? announced : pixels * 3 / 2;
    const AVCodecDescriptor *codec = avcodec_descriptor_get(parameters.codec_id);
    const bool stills = codec && (codec->props & AV_CODEC_PROP_INTRA_ONLY);
    return frame * (1 + (stills ? 0 : referenceFrames));
}

} // namespace

bool pictureFits(const AVCodecParameters &parameters)
{
    return qint64(parameters.width) * parameters.height <= largestPicture
        && pictureDecoderBytes(parameters) <= pictureFramesBytes;
}

} // namespace clip::budget
