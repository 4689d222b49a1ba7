// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sound on its way to the device: the record its owner (an AudioOutput)
// and the audio thread share, and the feed that plays it through a Qt sink.
//
// Threads: the record is touched by both, every member under its mutex, which
// is held only to copy and never across a call into Qt. The feed lives and
// dies on the audio thread, the only thread that calls QMediaDevices and
// QAudioSink: a sound server that does not answer holds that thread, never the
// owner.

#include <QAudio>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <QTimer>

#include "clip/av_handle.h"
#include "clip/told.h"

#include <memory>
#include <mutex>

class QAudioSink;

namespace clip {

// The one sound format the decoders deliver; the feed converts it to what the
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
    QByteArray data;
    qsizetype read = 0;
    qint64 appended = 0;
    bool looping = false;
    bool finished = false; // nothing more will be appended
    OutputState state = OutputState::Starting;
    bool closed = false; // the owner has gone
    // Told on the owner's thread, through its object, when the sound has no
    // device or lost it for good; never after the owner has closed.
    Told *owner = nullptr;
    // The clock: queue bytes before the sink's first (and those skipped since),
    // the sink's processed time, its buffer, and when that time last moved.
    bool sinkStarted = false;
    qint64 baseBytes = 0;
    qint64 processedUs = 0;
    qint64 bufferUs = 0;
    qint64 movedAtNs = 0;

    qint64 consumed() const { return appended - (data.size() - read); }
    // Bytes taken or skipped go, so a long clip holds only what is ahead,
    // whether a sink takes them or the clock skips them (no device, a sound
    // server that hangs). A looping sound keeps all of itself.
    void compact()
    {
        if (!looping && read >= compactBytes) {
            data.remove(0, read);
            read = 0;
        }
    }
    static constexpr qsizetype compactBytes = 64 * 1024;
};

// The steady clock in nanoseconds, as the record's movedAtNs counts it.
qint64 steadyNs();

// Feeds one sink from its record, converted to the device's format.
class Feed final : public QIODevice {
public:
    explicit Feed(std::shared_ptr<OutputShared> shared);
    ~Feed() override;

    // Chooses the device and starts the sink.
    void begin();
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // How often and how far apart a failed sink is tried again.
    static constexpr int retries = 10;
    static constexpr int retryMs = 500;

    void lose(); // NOLINT(bugprone-virtual-near-miss): the sink is lost; this is no QIODevice::close()
    void fail();
    void end();
    void publish();
    // Up to max bytes of the queue, whole frames; at the end of a sound that
    // is not looped, silence to carry its last samples through the server.
    qint64 take(char *out, qint64 max);

    std::shared_ptr<OutputShared> shared_;
    std::unique_ptr<QAudioSink> sink_;
    Resampler converter_; // null: the device takes Pcm as it is
    QAudioFormat format_;
    QByteArray in_;
    QTimer clock_;
    int retriesLeft_ = retries;
    int drainedTicks_ = 0;
    qint64 silenceLeft_ = -1; // bytes of silence still to give after the end; -1 before the end
    qint64 lastProcessedUs_ = -1;
    QAudio::State lastState_ = QAudio::StoppedState;
};

} // namespace clip
