// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's sound on its way out: the decoded sound, in the module's one
// sound format (Pcm), handed to an AudioOutput, which plays it on the audio
// thread. Whatever goes wrong there costs the sound only; the clip plays on
// as picture only, on its own clock.
//
// Threads: everything here runs on the thread that feeds it (the player's
// decoding thread) and never waits for the audio thread or the sound server;
// each entry point asserts it. Choosing the device and everything else that
// talks to the sound server happens on the audio thread and its sound device
// (clip/audio_output.h, clip/sound_sink.h).

#include "clip/audio_output.h"
#include "clip/audio_thread.h"

#include <QAudioFormat>

#include <memory>
#include <optional>

class QObject;

namespace clip {

class SoundOutput {
public:
    // owner: the object whose thread runs the output; audio: the module's
    // audio thread, which plays it.
    SoundOutput(QObject *owner, AudioThread &audio);
    ~SoundOutput();

    // The format the sound is decoded into. Whether there is a device is the
    // audio thread's to find out, and a sound without one is silence.
    const QAudioFormat &format() const { return format_; }

    // Decoded sound in format(); startUs is the clip time of its first byte,
    // used when the output is empty. Sound that the output has not taken and
    // that lies far behind is dropped, so a sound server that hangs does not
    // make the queue grow.
    void append(const char *bytes, qsizetype size, qint64 startUs);
    // The clip time at the end of the sound fed so far (0 before any).
    qint64 endUs() const { return endUs_; }
    bool fed() const { return fedBytes_ > 0; }
    // Forgets the fed sound and ends the output (a rewind).
    void clear();

    // Starts the sound at the clip time where the clock stands.
    void start(qint64 positionUs);

    // The clip time being heard while the sound really plays; nothing
    // otherwise (not started yet, paused, stalled, no device).
    std::optional<qint64> heard() const;
    // Skips the sound up to that clip time.
    void skipTo(qint64 us, qint64 heardUs);
    // The clock has passed that clip time: while the sound is not heard, what
    // was fed up to there never will be, and goes.
    void passed(qint64 us);
    // The bytes fed that the output has not taken.
    qint64 unreadBytes() const;
    // The bytes of sound kept in memory, taken or not.
    qint64 heldBytes() const;

private:
    void assertThread() const;
    AudioOutput &output();

    QObject *owner_;
    AudioThread &audio_;
    QAudioFormat format_;
    std::unique_ptr<AudioOutput> output_;
    qint64 fedBytes_ = 0;
    qint64 feedStartUs_ = -1; // clip time of the output's first byte
    qint64 endUs_ = 0;
};

} // namespace clip
