// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's own edge to the sound server: a device that plays sounds,
// each through a sink of its own. On Linux with libpulse the device talks to
// the server through libpulse's asynchronous API (clip/pulse_sink.h), with a
// limit on every wait for it; elsewhere it is Qt Multimedia's QAudioSink
// (clip/qt_sink.h).
//
// Threads: a device is made, used and destroyed on the module's audio thread
// (clip/audio_thread.h), and so are its sinks; a sink reads its sound's record
// (clip/audio_feed.h) and tells its owner through it, never directly.

#include <memory>

namespace clip {

struct OutputShared;

// Plays one sound from its record, from its making until it goes; what
// becomes of it (playing, drained, lost for good) it writes into the record.
class SoundSink {
public:
    virtual ~SoundSink() = default;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Starts playing the record's sound; returns at once, whatever the server
    // does.
    virtual std::unique_ptr<SoundSink> play(std::shared_ptr<OutputShared> shared) = 0;
};

#if VELK_PULSE
// No call of the device waits on the server without a limit: the audio thread
// always ends, and its owner joins it.
inline constexpr int audioEndWaitMs = -1;
#else
// Qt Multimedia's calls may wait on a server that hangs for as long as it
// hangs: the owner waits that long for the audio thread, then leaves it held
// to the end of the process (see JobThreadEnd).
inline constexpr int audioEndWaitMs = 1500;
#endif

// The device of this build.
std::unique_ptr<SoundDevice> makeSoundDevice();

} // namespace clip
