// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ghost's sound on the module's sound path: a sound file decoded whole by
// FFmpeg (clip/sound_file.h) on the module's decoding thread, played by an
// AudioOutput on its audio thread.
//
// Threads: made and called on the GUI thread; it never waits for the
// decoding thread, the audio thread or the sound server. A decode's end is
// told by a call posted to the player's thread.

#include "toolkit/clip_module.h"

#include <memory>

namespace clip {

class AudioThread;
class JobThread;

std::unique_ptr<tk::clip::SoundPlayer> createSoundPlayer(AudioThread &audio, JobThread &decoding);

} // namespace clip
