// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound device through Qt Multimedia: each sound a QAudioSink that pulls
// it from a QIODevice. The path where libpulse is not there (Windows, or a
// build without it).
//
// Threads: the device and its sinks live and die on the audio thread, the
// only thread that calls QMediaDevices and QAudioSink. A sound server that
// does not answer may hold that thread inside Qt for as long as it hangs,
// never the owner (see audioEndWaitMs).

#include "clip/sound_sink.h"

#include <memory>

namespace clip {

std::unique_ptr<SoundDevice> makeQtSoundDevice();

} // namespace clip
