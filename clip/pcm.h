// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The format a sound waits in on its way to the device: interleaved signed
// 16-bit samples at the sound's own rate and channel count, up to 48 kHz
// stereo. The decoders convert into it; the audio thread converts it to what
// the device takes as the device takes it. Kept at the device's rate and
// channels instead, the game's 22 kHz mono sound would wait in four times
// its size.
//
// Threads: a value, for any thread.

#include "clip/sound_limits.h"

#include <QtGlobal>

#include <algorithm>

namespace clip {

struct Pcm {
    // The most a sound keeps on its way: a higher rate or more channels are
    // converted down as it is decoded, as every device plays this much.
    static constexpr int mostRate = 48000;
    static constexpr int mostChannels = 2;
    static constexpr int bytesPerSample = 2;

    int sampleRate = mostRate;
    int channels = mostChannels;

    // The format for a sound of that rate and channel count as its decoder
    // announces them. A rate out of the module's bounds (a header that lies)
    // gets the most; whether such a sound can be converted at all is the
    // converter's to say.
    static constexpr Pcm forSound(int rate, int channelCount)
    {
        return {rateAcceptable(rate) ? std::min(rate, mostRate) : mostRate, std::clamp(channelCount, 1, mostChannels)};
    }

    constexpr int bytesPerFrame() const { return bytesPerSample * channels; }
    constexpr qint64 us(qint64 bytes) const { return bytes / bytesPerFrame() * 1'000'000 / sampleRate; }
    constexpr qint64 bytes(qint64 us) const { return us * sampleRate / 1'000'000 * bytesPerFrame(); }
};

} // namespace clip
