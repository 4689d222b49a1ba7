// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sounds the module takes at all, whatever file they come from.

namespace clip {

// Below the lowest rate Qt Multimedia divides by rates it derives from the
// sound's, and nothing worth hearing is sampled that slowly. Above the
// highest, setting up the resampler alone takes seconds (its filter grows
// with the ratio of the rates), and no sound card plays it.
inline constexpr int lowestSoundRate = 8000;
inline constexpr int highestSoundRate = 384000;
inline constexpr int mostSoundChannels = 8;

} // namespace clip
