// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sound conversion: the module's one way of setting up FFmpeg's resampler,
// for the clips' sound, the ghost's sound and the sound output alike.
//
// Threads: no Qt object; used by one thread at a time (the player's, the
// sound player's decoding thread, the audio thread, the fuzz target's).

#include "clip/av_handle.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <QByteArray>

#include <limits>
#include <memory>

namespace clip {

// A resampler from sound in that channel layout, sample format and rate into
// interleaved sound in outFormat at outRate, with outChannels in their usual
// layout; null when either side lies outside the module's limits
// (clip/sound_limits.h) or FFmpeg refuses it. A layout FFmpeg cannot use is
// taken as the usual one for its channel count.
Resampler makeResampler(const AVChannelLayout &layout, AVSampleFormat format, int rate, int outChannels,
                        AVSampleFormat outFormat, int outRate);

// Decoded sound, chunk by chunk, into one output format. Each chunk is taken
// as it comes: when its rate, sample format or channel layout differs from the
// chunk before, what the resampler still holds is given out and it is set up
// anew, so a sound that changes its layout partway (a recording from the TV)
// costs at most a moment of it. A chunk that cannot be converted is dropped.
class SoundConverter {
public:
    // Interleaved samples of that format, rate and channel count; false when
    // they cannot be.
    bool setOutput(AVSampleFormat format, int rate, int channels);
    int bytesPerFrame() const { return bytesPerFrame_; }
    // The bytes a chunk of that many samples at that rate comes to, at most.
    qint64 convertedBytes(qint64 samples, int rate) const
    {
        return rate > 0 ? (samples * outRate_ / rate + 64) * bytesPerFrame_ : 0;
    }
    // Sets up for sound as its decoder announces it, before the first chunk;
    // false when such sound cannot be converted.
    bool prepare(AVSampleFormat format, int rate, const AVChannelLayout &layout);
    // Appends the chunk's samples to out, converted, at most mostFrames of
    // them (what does not fit is lost). Without a chunk: what the resampler
    // still holds, at the end of the sound.
    void convert(const AVFrame *chunk, QByteArray &out, qint64 mostFrames = std::numeric_limits<int>::max());
    // Forgets what the resampler holds (after a seek).
    void reset();

private:
    struct LayoutFree {
        void operator()(AVChannelLayout *layout) const
        {
            av_channel_layout_uninit(layout);
            delete layout;
        }
    };

    bool isInput(AVSampleFormat format, int rate, const AVChannelLayout &layout) const;
    // Converts the samples into out (none, null: what the resampler holds).
    void run(const uint8_t *const *samples, int count, QByteArray &out, qint64 mostFrames);

    Resampler resampler_; // null: the input cannot be converted
    AVSampleFormat outFormat_ = AV_SAMPLE_FMT_NONE;
    int outRate_ = 0;
    int outChannels_ = 0;
    int bytesPerFrame_ = 0;
    // The input the resampler is set up for.
    AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
    int rate_ = 0;
    std::unique_ptr<AVChannelLayout, LayoutFree> layout_;
};

} // namespace clip
