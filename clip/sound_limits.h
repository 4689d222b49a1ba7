// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sounds the module takes at all, whatever file they come from, and the
// devices it plays them on. Every check of a sound or a device asks here.

namespace clip {

// Below the lowest rate Qt Multimedia divides by rates it derives from the
// sound's, and nothing worth hearing is sampled that slowly. Above the
// highest, setting up the resampler alone takes seconds (its filter grows
// with the ratio of the rates), and no sound card plays it.
inline constexpr int lowestSoundRate = 8000;
inline constexpr int highestSoundRate = 384000;
inline constexpr int mostSoundChannels = 8;
// A device may have more outputs than any sound has channels.
inline constexpr int mostDeviceChannels = 32;

constexpr bool rateAcceptable(int rate)
{
    return rate >= lowestSoundRate && rate <= highestSoundRate;
}

// Sound of that rate and channel count can be converted and played.
constexpr bool soundAcceptable(int rate, int channels)
{
    return rateAcceptable(rate) && channels >= 1 && channels <= mostSoundChannels;
}

// A device that takes that rate and channel count can be fed.
constexpr bool deviceAcceptable(int rate, int channels)
{
    return rateAcceptable(rate) && channels >= 1 && channels <= mostDeviceChannels;
}

} // namespace clip
