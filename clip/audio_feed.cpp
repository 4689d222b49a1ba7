// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/audio_feed.h"

#include "clip/sound_convert.h"
#include "clip/sound_limits.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QThread>

#include <chrono>
#include <cstring>

namespace clip {

namespace {
// Silence after a sound's last sample, besides twice the sink's buffer: what
// the server starts a stream with, and what it still holds when the sink
// stops, is then silence, so the shortest sound is heard whole.
constexpr qint64 trailingSilenceUs = 250'000;
// How long a sound that has been played to its end keeps its stream.
constexpr int drainedMs = 500;
// The sink's buffer. Set rather than left to the backend, so that the silence
// after a sound is known to fill it: a server starts a stream only once its
// buffer is full, and would never start a sound shorter than that.
constexpr qint64 sinkBufferUs = 200'000;
} // namespace

AVSampleFormat sampleFormatOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Feed::Feed(std::shared_ptr<OutputShared> shared) : shared_(std::move(shared))
{
    clock_.setInterval(40);
    QObject::connect(&clock_, &QTimer::timeout, this, [this] { publish(); });
}

Feed::~Feed()
{
    end();
}

void Feed::end()
{
    clock_.stop();
    if (sink_) {
        sink_->stop();
        sink_.reset();
    }
}

void Feed::begin()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // No device at all: no sound server, or one without outputs.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return fail();
    format_ = device.preferredFormat();
    const AVSampleFormat sampleFormat = sampleFormatOf(format_.sampleFormat());
    if (sampleFormat == AV_SAMPLE_FMT_NONE || !deviceAcceptable(format_.sampleRate(), format_.channelCount()))
        return fail();
    // A device tried again may prefer another format than before.
    converter_.reset();
    if (format_.sampleRate() != Pcm::sampleRate || format_.channelCount() != Pcm::channels
        || sampleFormat != AV_SAMPLE_FMT_S16) {
        AVChannelLayout pcm{};
        av_channel_layout_default(&pcm, Pcm::channels);
        converter_ = makeResampler(pcm, AV_SAMPLE_FMT_S16, Pcm::sampleRate, format_.channelCount(), sampleFormat,
                                   format_.sampleRate());
        if (!converter_)
            return fail();
    }
    if (!isOpen())
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    {
        // The new sink's clock starts at the queue's next byte.
        const std::lock_guard lock(shared_->mutex);
        shared_->sinkStarted = true;
        shared_->baseBytes = shared_->consumed();
    }
    silenceLeft_ = -1;
    sink_ = std::make_unique<QAudioSink>(device, format_);
    sink_->setBufferSize(qsizetype(format_.bytesForDuration(sinkBufferUs)));
    sink_->start(this);
    clock_.start();
    publish();
}

// A sink that fails while a device is listed has most likely met a sound
// server that went away or is coming back, and Qt Multimedia connects to it
// anew in its own time: the sound is tried again a while before it counts as
// lost, so a server restarted between two sounds is used again.
void Feed::lose() // NOLINT(bugprone-virtual-near-miss): see the declaration
{
    end();
    if (retriesLeft_ <= 0)
        return fail();
    --retriesLeft_;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->state = OutputState::Starting;
    }
    QTimer::singleShot(retryMs, this, [this] { begin(); });
}

void Feed::fail()
{
    end();
    const std::lock_guard lock(shared_->mutex);
    shared_->state = OutputState::Failed;
    // Under the mutex: an owner that closes first is never told.
    if (!shared_->closed && shared_->owner)
        shared_->owner->tell();
}

void Feed::publish()
{
    if (!sink_)
        return;
    const QAudio::Error error = sink_->error();
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
        return lose();
    const QAudio::State state = sink_->state();
    const qint64 processed = sink_->processedUSecs();
    const qint64 buffer = format_.durationForBytes(qint32(sink_->bufferSize()));
    bool waiting = false;
    bool drained = false;
    {
        const std::lock_guard lock(shared_->mutex);
        // A sink that starts, pauses or resumes has not been heard in between.
        if (processed != lastProcessedUs_ || state != lastState_) {
            lastProcessedUs_ = processed;
            lastState_ = state;
            shared_->movedAtNs = steadyNs();
        }
        shared_->processedUs = processed;
        shared_->bufferUs = buffer;
        switch (state) {
        case QAudio::ActiveState:
            shared_->state = OutputState::Playing;
            break;
        case QAudio::SuspendedState:
            shared_->state = OutputState::Starting;
            break;
        case QAudio::IdleState: // ran dry: more may come, or the sound has ended
            waiting = shared_->read < shared_->data.size();
            drained = !waiting && shared_->finished && !shared_->looping && silenceLeft_ == 0;
            shared_->state = drained ? OutputState::Stopped : OutputState::Starting;
            break;
        case QAudio::StoppedState:
            shared_->state = OutputState::Stopped;
            break;
        }
    }
    if (waiting)
        emit readyRead();
    // A sound that has been played to its end gives its stream back, once
    // what the server still holds of it has been heard.
    drainedTicks_ = drained ? drainedTicks_ + 1 : 0;
    if (drainedTicks_ * clock_.interval() >= drainedMs)
        end();
}

qint64 Feed::take(char *out, qint64 max)
{
    const std::lock_guard lock(shared_->mutex);
    max -= max % Pcm::bytesPerFrame;
    qint64 n = qMin<qint64>(max, shared_->data.size() - shared_->read);
    if (n <= 0 && shared_->looping && !shared_->data.isEmpty()) {
        shared_->read = 0;
        n = qMin<qint64>(max, shared_->data.size());
    }
    if (n <= 0) {
        if (!shared_->finished || shared_->looping)
            return 0; // more may come
        if (silenceLeft_ < 0)
            silenceLeft_ = Pcm::bytes(2 * qMax<qint64>(shared_->bufferUs, sinkBufferUs) + trailingSilenceUs);
        n = qMin(max, silenceLeft_);
        std::memset(out, 0, size_t(n));
        silenceLeft_ -= n;
        return n;
    }
    std::memcpy(out, shared_->data.constData() + shared_->read, size_t(n));
    shared_->read += qsizetype(n);
    shared_->compact();
    return n;
}

qint64 Feed::readData(char *out, qint64 max)
{
    Q_ASSERT(QThread::currentThread() == thread()); // the sink pulls on the audio thread
    if (!converter_)
        return take(out, max);
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): begin() takes only formats with a frame size
    const int outFrames = int(qMin<qint64>(max / format_.bytesPerFrame(), 1 << 16));
    if (outFrames <= 0)
        return 0;
    const int inFrames = int(qint64(outFrames) * Pcm::sampleRate / format_.sampleRate());
    in_.resize(qsizetype(inFrames) * Pcm::bytesPerFrame);
    const qint64 got = take(in_.data(), in_.size());
    const auto *source = reinterpret_cast<const uint8_t *>(in_.constData());
    auto *target = reinterpret_cast<uint8_t *>(out);
    const int made = swr_convert(converter_.get(), &target, outFrames, &source, int(got / Pcm::bytesPerFrame));
    return made > 0 ? qint64(made) * format_.bytesPerFrame() : 0;
}

} // namespace clip
