// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sound on its way to the device: the record its owner (an AudioOutput)
// and the audio thread share, and the reader through which a sink
// (clip/sound_sink.h) takes the sound in its device's format and writes back
// the sound's clock and state.
//
// Threads: the record is touched by the owner and the sink's side, every
// member under its mutex, which is held only to copy and never across a call
// to the sound server. A reader belongs to one sink and is used only where
// that sink runs (the audio thread, or the sound server's event loop while
// the audio thread waits for it; see the sink).

#include <QAudioFormat>
#include <QByteArray>

#include "clip/av_handle.h"
#include "clip/sound_queue.h"
#include "clip/told.h"

#include <memory>
#include <mutex>

namespace clip {

// The one sound format the decoders deliver; the sinks convert it to what the
// device prefers.
struct Pcm {
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int bytesPerFrame = 4; // signed 16-bit, interleaved

    static qint64 us(qint64 bytes) { return bytes / bytesPerFrame * 1'000'000 / sampleRate; }
    static qint64 bytes(qint64 us) { return us * sampleRate / 1'000'000 * bytesPerFrame; }
};

// FFmpeg's name for one of Qt's sample formats; AV_SAMPLE_FMT_NONE for none.
AVSampleFormat sampleFormatOf(QAudioFormat::SampleFormat format);

enum class OutputState { Starting, Playing, Failed, Stopped };

// What the owner and the audio thread share; every member under the mutex.
struct OutputShared {
    std::mutex mutex;
    SoundQueue queue;
    qint64 appended = 0;
    bool finished = false; // nothing more will be appended
    OutputState state = OutputState::Starting;
    bool closed = false; // the owner has gone
    // Told on the owner's thread, through its object, when the sound has no
    // device or lost it for good; never after the owner has closed.
    Told *owner = nullptr;
    // The clock: queue bytes before the stream's first (and those skipped
    // since), the stream's processed time, its buffer, and when that time
    // last moved. What is heard is the processed time less the buffer.
    bool sinkStarted = false;
    qint64 baseBytes = 0;
    qint64 processedUs = 0;
    qint64 bufferUs = 0;
    qint64 movedAtNs = 0;

    // Bytes taken or skipped so far. What was taken or skipped goes (see
    // SoundQueue), whether a sink takes it or the clock skips it (no device,
    // a sound server that hangs). A looping sound keeps all of itself.
    qint64 consumed() const { return appended - queue.unread(); }
};

// The steady clock in nanoseconds, as the record's movedAtNs counts it.
qint64 steadyNs();

// The buffer a sink asks of the server. Set rather than left to the server,
// so that the silence after a sound is known to fill it: a server starts a
// stream only once its buffer is full, and would never start a sound shorter
// than that.
inline constexpr qint64 sinkBufferUs = 200'000;
// How long a sound that has been played to its end keeps its stream.
inline constexpr int drainedMs = 500;

// What every sink does with its record: the sound in the device's format,
// looped or followed by silence, and the clock and state written back.
class FeedReader {
public:
    explicit FeedReader(std::shared_ptr<OutputShared> shared) : shared_(std::move(shared)) {}

    // The device's format, interleaved; false when it cannot be fed. A
    // device tried again may prefer another format than before.
    bool setDevice(AVSampleFormat format, int rate, int channels);
    int bytesPerFrame() const { return bytesPerFrame_; }
    // A new stream: its clock starts at the queue's next byte, and the end of
    // the sound is followed by silence anew.
    void startStream();
    // Up to max bytes of the sound in the device's format, whole frames; at
    // the end of a sound that is not looped, silence that fills the stream's
    // buffer twice, so the shortest sound is heard whole.
    qint64 read(char *out, qint64 max);
    // More of the sound is queued than the stream has taken.
    bool queued() const;
    // The sound has ended, and all of it and its silence has been taken.
    bool drained() const;
    // The stream's clock and state; the clock has moved when its time or its
    // state changed (a stream that starts, stops or resumes has not been
    // heard in between).
    void publish(OutputState state, qint64 processedUs, qint64 bufferUs);
    void setState(OutputState state);
    // The sound has no device or lost it for good: the owner is told.
    void fail();
    const std::shared_ptr<OutputShared> &shared() const { return shared_; }

private:
    qint64 take(char *out, qint64 max);

    std::shared_ptr<OutputShared> shared_;
    Resampler converter_; // null: the device takes Pcm as it is
    int rate_ = Pcm::sampleRate;
    int bytesPerFrame_ = Pcm::bytesPerFrame;
    QByteArray in_;
    qint64 silenceLeft_ = -1; // bytes of silence still to give after the end; -1 before the end
    qint64 lastProcessedUs_ = -1;
    OutputState lastState_ = OutputState::Stopped;
};

} // namespace clip
