// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_convert.h"

#include "clip/sound_limits.h"

namespace clip {

// Converts decoded sound chunk by chunk through one resampler, which is kept until the input or
// the output changes. setOutput fixes the target and has to come first; prepare builds a resampler
// when the input's format, rate or layout differs from the remembered one. convert drains the old
// resampler before such a change, then passes the chunk to run, which appends to the caller's
// array. A set layout_ beside a null resampler_ remembers an input that was refused, so it is not
// tried again for each chunk.
Resampler makeResampler(const AVChannelLayout &layout, AVSampleFormat format, int rate, int outChannels,
                        AVSampleFormat outFormat, int outRate)
{
    // A crafted file can claim any rate; setting up the resampler alone would
    // take seconds for one far out of range.
    if (!soundAcceptable(rate, layout.nb_channels) || !deviceAcceptable(outRate, outChannels)
        || av_get_bytes_per_sample(format) <= 0 || av_get_bytes_per_sample(outFormat) <= 0
        || av_sample_fmt_is_planar(outFormat))
        return {};
    AVChannelLayout in{}, out{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0
        || av_channel_layout_copy(&in, &layout) < 0)
        av_channel_layout_default(&in, layout.nb_channels);
    av_channel_layout_default(&out, outChannels);
    SwrContext *made = nullptr;
    const int set = swr_alloc_set_opts2(&made, &out, outFormat, outRate, &in, format, rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Owned before swr_init is tried, so a context it refuses is freed on the early return.
    Resampler resampler(made);
    if (set < 0 || swr_init(made) < 0)
        return {};
    return resampler;
}

bool SoundConverter::setOutput(AVSampleFormat format, int rate, int channels)
{
    resampler_.reset();
    // Without a layout isInput fails, so the next prepare builds for the new output even when the
    // input stays the same.
    layout_.reset();
    outFormat_ = format;
    outRate_ = rate;
    outChannels_ = channels;
    // Stereo 16-bit sound comes to 2 * 2 = 4. With 0, prepare builds no resampler, so convert
    // returns before it divides by this.
    bytesPerFrame_ = channels > 0 ? av_get_bytes_per_sample(format) * channels : 0;
    return bytesPerFrame_ > 0 && !av_sample_fmt_is_planar(format) && deviceAcceptable(rate, channels);
}

bool SoundConverter::isInput(AVSampleFormat format, int rate, const AVChannelLayout &layout) const
{
    return layout_ && format == format_ && rate == rate_ && av_channel_layout_compare(&layout, layout_.get()) == 0;
}

bool SoundConverter::prepare(AVSampleFormat format, int rate, const AVChannelLayout &layout)
{
    if (isInput(format, rate, layout))
        return bool(resampler_);
    resampler_.reset();
    format_ = format;
    rate_ = rate;
    layout_.reset(new AVChannelLayout{});
    if (av_channel_layout_copy(layout_.get(), &layout) < 0) {
        layout_.reset(); // tried again with the next chunk
        return false;
    }
    if (bytesPerFrame_ > 0)
        resampler_ = makeResampler(layout, format, rate, outChannels_, outFormat_, outRate_);
    return bool(resampler_);
}

void SoundConverter::convert(const AVFrame *chunk, QByteArray &out, qint64 mostFrames)
{
    if (!chunk) {
        if (resampler_)
            run(nullptr, 0, out, mostFrames);
        return;
    }
    if (chunk->nb_samples <= 0)
        return;
    const auto format = AVSampleFormat(chunk->format);
    const qsizetype at = out.size();
    if (resampler_ && !isInput(format, chunk->sample_rate, chunk->ch_layout))
        run(nullptr, 0, out, mostFrames); // what it still holds of the sound before the change
    if (!prepare(format, chunk->sample_rate, chunk->ch_layout))
        return; // dropped
    // Frames drained from the old resampler count against the limit: with mostFrames 1000 and 30
    // drained, 970 remain for this chunk.
    run(chunk->extended_data, chunk->nb_samples, out, mostFrames - (out.size() - at) / bytesPerFrame_);
}

void SoundConverter::run(const uint8_t *const *samples, int count, QByteArray &out, qint64 mostFrames)
{
    // swr_get_out_samples gives an upper bound, or a negative error, which the next check treats
    // as no room.
    const int room = int(qMin<qint64>(mostFrames, swr_get_out_samples(resampler_.get(), count)));
    if (room <= 0)
        return;
    const qsizetype at = out.size();
    out.resize(at + qsizetype(room) * bytesPerFrame_);
    auto *target = reinterpret_cast<uint8_t *>(out.data() + at);
    const int made = swr_convert(resampler_.get(), &target, room, const_cast<const uint8_t **>(samples), count);
    // Cuts the array back to what was really made: with room for 1100 frames of 4 bytes and 1024
    // made, 4096 of 4400 bytes stay. An error counts as 0 frames.
    out.resize(at + qsizetype(qMax(0, made)) * bytesPerFrame_);
}

void SoundConverter::reset()
{
    // Initialising again with the same settings discards the buffered samples, so the resampler
    // need not be built anew.
    if (resampler_)
        swr_init(resampler_.get());
}

} // namespace clip
