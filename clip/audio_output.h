// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip module's sound output, on an audio thread of its own.
//
// Threads:
// - The audio thread (one per process, started by the first AudioOutput and
//   ended with the application object) is the only thread that calls
//   QMediaDevices and QAudioSink: it chooses the device, creates, starts,
//   suspends and stops the sinks, and converts the sound into the device's
//   preferred format. A sound server that does not answer holds that thread,
//   never the owner: the sound is lost, the picture and the input go on.
// - Every public member of AudioOutput is called on the thread that created
//   it (the GUI thread, or a clip player's decoding thread, which feeds it)
//   and returns without waiting for the audio thread:
//   commands are queued to it, and the sound's clock comes back in atomics.
// - What both threads touch lives in one shared record under a std::mutex,
//   held only to copy and never across a call into Qt: the sound queue, the
//   state and the clock. Commands go through a queue under another std::mutex;
//   Qt's event queue only wakes the audio thread and carries no data, so the
//   race checker sees every hand-over.

#include "clip/sound_limits.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <QAudioFormat>
#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <optional>

class QThread;

namespace clip {

// FFmpeg's name for one of Qt's sample formats; AV_SAMPLE_FMT_NONE for none.
AVSampleFormat sampleFormatOf(QAudioFormat::SampleFormat format);

// The one sound format the decoders deliver; the audio thread converts it to
// what the device prefers.
struct Pcm {
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int bytesPerFrame = 4; // signed 16-bit, interleaved
    static constexpr int lowestRate = lowestSoundRate;
    static constexpr int highestRate = highestSoundRate;
    static constexpr int mostChannels = mostSoundChannels;

    static qint64 us(qint64 bytes) { return bytes / bytesPerFrame * 1'000'000 / sampleRate; }
    static qint64 bytes(qint64 us) { return us * sampleRate / 1'000'000 * bytesPerFrame; }
};

struct OutputShared;

class AudioOutput {
public:
    enum class State { Starting, Playing, Suspended, Failed, Stopped };

    // Owner's thread. The destructor queues the sink's end and returns.
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // The sound queue, in Pcm's format. A whole sound given as an array is
    // shared with the caller, not copied.
    void append(const char *bytes, qsizetype size);
    void append(const QByteArray &bytes);
    void clear();
    // Skips up to that many queued bytes; returns how many.
    qint64 skip(qint64 bytes);
    // Every byte appended since the last clear, and those taken or skipped.
    qint64 appended() const;
    qint64 consumed() const;
    // The bytes of sound kept in memory, taken or not.
    qint64 heldBytes() const;
    // Plays the queue over and over (the ghost's loop) instead of once.
    void setLooping(bool looping);
    // Nothing more will be appended: once played to its end, the sink goes.
    void finish();

    // Starts the sink (the first time) or resumes it; suspend pauses it.
    void start();
    void suspend();

    State state() const;
    // How far the sink has played, in microseconds; -1 before one started.
    qint64 playedUs() const;
    // Where the sound being heard stands, in microseconds of the queue since
    // the last clear: only while the sound really plays (the sink runs and its
    // clock moved within the last second). Otherwise nothing, and the caller
    // keeps time on its own clock.
    std::optional<qint64> heardUs() const;

    // How long the audio thread may hold a sink whose clock stands still
    // before the sound counts as stalled.
    static constexpr qint64 stalledMs = 1000;

private:
    std::shared_ptr<OutputShared> shared_;
    QThread *owner_;
    bool started_ = false;
};

// Ends the audio thread, after stopping every sink; waits at most a little
// for a thread held by a sound server. Called when the application goes.
void endAudioThread();

} // namespace clip
