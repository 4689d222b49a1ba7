// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ghost's sound on the module's sound path: a sound file decoded whole by
// FFmpeg (clip/sound_file.h) on a decoding thread of its own, played by an
// AudioOutput.
//
// Threads: made and called on the GUI thread; it never waits for the
// decoding thread, the audio thread or the sound server.

#include "toolkit/clip_module.h"

namespace clip {

// The caller owns the player.
tk::clip::SoundPlayer *createSoundPlayer();

} // namespace clip
