// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sound for the module's audio thread: its owner appends the sound, in
// Pcm's format, and starts it; the audio thread's feed plays it
// (clip/audio_feed.h).
//
// Threads: every member runs on the thread that created the output (a clip
// player's decoding thread, which feeds it, or the GUI thread for the ghost's
// sound) and returns without waiting for the audio thread: commands are
// posted to it, and the sound's clock and state come back through the record
// both share, under its mutex.

#include "clip/audio_feed.h"

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace clip {

class AudioThread;

class AudioOutput {
public:
    using State = OutputState;

    // The destructor posts the sink's end and returns.
    explicit AudioOutput(AudioThread &audio);
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // The sound queue, in Pcm's format. A whole sound given as an array is
    // shared with the caller, not copied.
    void append(const char *bytes, qsizetype size);
    void append(const QByteArray &bytes);
    // Skips up to that many queued bytes; returns how many.
    qint64 skip(qint64 bytes);
    // Every byte appended, and those taken or skipped.
    qint64 appended() const;
    qint64 consumed() const;
    // The bytes of sound kept in memory, taken or not.
    qint64 heldBytes() const;
    // Plays the queue over and over (the ghost's loop) instead of once.
    void setLooping(bool looping);
    // Nothing more will be appended: once played to its end, the sink goes.
    void finish();
    // Runs from the owner's event loop when the sound has no device or has
    // lost it for good; never after the output has gone.
    void setOnFailed(std::function<void()> onFailed);

    // Starts the sink, once.
    void start();

    State state() const;
    // How far the sink has played, in microseconds; -1 before one started.
    qint64 playedUs() const;
    // Where the sound being heard stands, in microseconds of the queue: only
    // while the sound really plays (the sink runs and its clock moved within
    // the last second). Otherwise nothing, and the caller keeps time on its
    // own clock.
    std::optional<qint64> heardUs() const;

    // How long the audio thread may hold a sink whose clock stands still
    // before the sound counts as stalled.
    static constexpr qint64 stalledMs = 1000;

private:
    void assertThread() const;

    AudioThread &audio_;
    std::shared_ptr<OutputShared> shared_;
    QThread *owner_;
    // The audio thread's news for the owner: the device is lost.
    void failedNow();

    std::function<void()> onFailed_;
    Told told_{[this] { failedNow(); }};
    bool started_ = false;
};

} // namespace clip
