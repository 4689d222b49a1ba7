// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound device through libpulse's asynchronous API, as PulseAudio and
// PipeWire's PulseAudio service speak it: one connection (context) to the
// server for the module, one stream for each sound.
//
// No wait on the server is without a limit. Connecting, asking for the
// device, opening a stream and every answer of the stream's clock each have
// answerMs; past it the server counts as hung and the connection goes (closed
// without waiting on the server). A connection that fails, is ended by the
// server or goes as hung is made anew when the next sound wants one, for as
// long as the module lives, so a server back however late is used at the
// next sound, and a game without one wakes for nothing. A sound that loses
// its connection is tried once more on the next; a sound that gets none is
// silence, lost for good, and its owner is told.
//
// Threads: the device is made, used and destroyed on the module's audio
// thread, which owns the device's event loop thread (libpulse's threaded
// main loop) and joins it when the device goes. Everything the server tells
// runs on that loop thread; the audio thread touches the device and its sinks
// only while it holds the loop's lock, and the loop thread runs its events
// only with the lock held, so the two never touch them at once. Neither waits
// on the server: the loop thread polls the connection, and a call with the
// lock held only queues a request.

#include "clip/sound_sink.h"

#include <memory>

namespace clip {

std::unique_ptr<SoundDevice> makePulseSoundDevice();

namespace pulse {
inline constexpr int answerMs = 3000;
} // namespace pulse

} // namespace clip
