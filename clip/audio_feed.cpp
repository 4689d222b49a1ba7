// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/audio_feed.h"

#include "clip/sound_convert.h"
#include "clip/sound_limits.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <chrono>
#include <cstring>

namespace clip {

namespace {
// Silence after a sound's last sample, besides twice the stream's buffer: what
// the server starts a stream with, and what it still holds when the stream
// goes, is then silence, so the shortest sound is heard whole.
constexpr qint64 trailingSilenceUs = 250'000;
} // namespace

// The packed variants are chosen because the device takes interleaved samples. Anything else
// becomes AV_SAMPLE_FMT_NONE, which has no sample size, so setDevice refuses it.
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

// publish stamps with this clock and AudioOutput::heardUs subtracts from it, so both must use the
// same one; a change of the system time does not disturb the difference.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FeedReader::setDevice(AVSampleFormat format, int rate, int channels)
{
    // A converter left from an earlier device would make read() convert for the wrong format.
    converter_.reset();
    const int bytes = av_get_bytes_per_sample(format);
    // Planar formats are refused since read() hands swresample a single output pointer.
    if (bytes <= 0 || av_sample_fmt_is_planar(format) || !deviceAcceptable(rate, channels))
        return false;
    rate_ = rate;
    bytesPerFrame_ = bytes * channels;
    if (rate == Pcm::sampleRate && channels == Pcm::channels && format == AV_SAMPLE_FMT_S16)
        return true;
    AVChannelLayout pcm{};
    av_channel_layout_default(&pcm, Pcm::channels);
    converter_ = makeResampler(pcm, AV_SAMPLE_FMT_S16, Pcm::sampleRate, channels, format, rate);
    return bool(converter_);
}

void FeedReader::startStream()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->sinkStarted = true;
    // Bytes taken or skipped before this stream count as its starting point, because the stream's
    // own processed time does not include them.
    shared_->baseBytes = shared_->consumed();
    silenceLeft_ = -1;
    // No real time is -1, so the first publish counts as a move of the clock.
    lastProcessedUs_ = -1;
}

qint64 FeedReader::take(char *out, qint64 max)
{
    const std::lock_guard lock(shared_->mutex);
    // Whole frames only: a request for 1023 bytes becomes 1020, which keeps the channels aligned.
    max -= max % Pcm::bytesPerFrame;
    qint64 n = shared_->queue.take(out, max);
    if (n > 0)
        return n;
    if (!shared_->finished || shared_->queue.looping())
        return 0; // more may come
    // Set once per stream, at the first empty take after the end. With a buffer of 200 ms or less
    // this is 2 * 200,000 + 250,000 = 650,000 us, or 124,800 bytes.
    if (silenceLeft_ < 0)
        silenceLeft_ = Pcm::bytes(2 * qMax<qint64>(shared_->bufferUs, sinkBufferUs) + trailingSilenceUs);
    n = qMin(max, silenceLeft_);
    std::memset(out, 0, size_t(n));
    silenceLeft_ -= n;
    return n;
}

qint64 FeedReader::read(char *out, qint64 max)
{
    if (!converter_)
        return take(out, max);
    const int outFrames = int(qMin<qint64>(max / bytesPerFrame_, 1 << 16));
    if (outFrames <= 0)
        return 0;
    // Input is asked for in proportion to the room in out, so that swresample does not pile up a
    // backlog: 441 frames at 44,100 Hz need 480 at 48,000 Hz.
    const int inFrames = int(qint64(outFrames) * Pcm::sampleRate / rate_);
    in_.resize(qsizetype(inFrames) * Pcm::bytesPerFrame);
    const qint64 got = take(in_.data(), in_.size());
    const auto *source = reinterpret_cast<const uint8_t *>(in_.constData());
    auto *target = reinterpret_cast<uint8_t *>(out);
    const int made = swr_convert(converter_.get(), &target, outFrames, &source, int(got / Pcm::bytesPerFrame));
    return made > 0 ? qint64(made) * bytesPerFrame_ : 0;
}

bool FeedReader::queued() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->queue.unread() > 0;
}

bool FeedReader::drained() const
{
    const std::lock_guard lock(shared_->mutex);
    // An empty queue is not enough: silenceLeft_ is -1 until take() begins the silence, and
    // reaches 0 only when the last of it is handed over.
    return shared_->queue.unread() == 0 && shared_->finished && !shared_->queue.looping() && silenceLeft_ == 0;
}

void FeedReader::publish(OutputState state, qint64 processedUs, qint64 bufferUs)
{
    const std::lock_guard lock(shared_->mutex);
    // An unchanged time and state leave movedAtNs alone, so its age shows how long the clock has
    // stood still.
    if (processedUs != lastProcessedUs_ || state != lastState_) {
        lastProcessedUs_ = processedUs;
        lastState_ = state;
        shared_->movedAtNs = steadyNs();
    }
    shared_->processedUs = processedUs;
    shared_->bufferUs = bufferUs;
    shared_->state = state;
}

void FeedReader::setState(OutputState state)
{
    const std::lock_guard lock(shared_->mutex);
    shared_->state = state;
}

void FeedReader::fail()
{
    const std::lock_guard lock(shared_->mutex);
    // Set before the owner is told, because AudioOutput::failedNow reads the state again before it
    // calls back.
    shared_->state = OutputState::Failed;
    // Under the mutex: an owner that closes first is never told.
    if (!shared_->closed && shared_->owner)
        shared_->owner->tell();
}

} // namespace clip
