// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/audio_output.h"

#include "clip/audio_thread.h"
#include "clip/free_memory.h"

#include <QThread>

namespace clip {

AudioOutput::AudioOutput(AudioThread &audio)
    : audio_(audio), shared_(std::make_shared<OutputShared>()), owner_(QThread::currentThread())
{
    // A bare pointer into this object, which the record may outlive; the closed flag set in the
    // destructor keeps fail() from using it afterwards.
    shared_->owner = &told_;
}

AudioOutput::~AudioOutput()
{
    assertThread();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
    }
    // Without a start no sink was ever asked for. The job holds its own reference to the record
    // and, as jobs run in order, comes after the one that start() posted.
    if (started_)
        audio_.post([shared = shared_](Feeds &feeds) {
            // The sink and the sound it held go here, after the owner's clip.
            if (feeds.end(shared.get()))
                returnFreeMemory();
        });
}

void AudioOutput::assertThread() const
{
    Q_ASSERT(QThread::currentThread() == owner_);
}

void AudioOutput::append(const char *bytes, qsizetype size)
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    // The bytes are copied here, so the caller may reuse its buffer at once. Queue and count
    // change under one lock, since consumed() is the difference between them.
    shared_->queue.append(QByteArray(bytes, size));
    shared_->appended += size;
}

void AudioOutput::append(const QByteArray &bytes)
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    shared_->queue.append(bytes);
    shared_->appended += bytes.size();
}

qint64 AudioOutput::skip(qint64 bytes)
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    bytes -= bytes % Pcm::bytesPerFrame;
    const qint64 n = shared_->queue.skip(bytes);
    // Before a stream starts the base stays as it is: startStream takes it from consumed(), which
    // already includes these bytes, and adding them here would count them twice.
    if (shared_->sinkStarted)
        shared_->baseBytes += n;
    return n;
}

qint64 AudioOutput::appended() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->appended;
}

qint64 AudioOutput::heldBytes() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->queue.held();
}

qint64 AudioOutput::consumed() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->consumed();
}

void AudioOutput::finish()
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    // From now on an empty queue makes the reader give silence instead of waiting for more, unless
    // the sound loops.
    shared_->finished = true;
}

void AudioOutput::setLooping(bool looping)
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    shared_->queue.setLooping(looping);
}

void AudioOutput::failedNow()
{
    // state() has released the mutex by the time the callback runs, so the callback may use this
    // output without locking itself out.
    if (state() == State::Failed && onFailed_)
        onFailed_();
}

void AudioOutput::setOnFailed(std::function<void()> onFailed)
{
    assertThread();
    onFailed_ = std::move(onFailed);
}

void AudioOutput::start()
{
    assertThread();
    if (started_)
        return;
    started_ = true;
    audio_.post([shared = shared_](Feeds &feeds) {
        {
            const std::lock_guard lock(shared->mutex);
            // An output destroyed before this job runs opens no sink. If it closes just after this
            // check, the end job queued behind removes the sink again. The lock is dropped before
            // play, which may talk to the sound server.
            if (shared->closed)
                return;
        }
        feeds.play(shared);
    });
}

AudioOutput::State AudioOutput::state() const
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

qint64 AudioOutput::playedUs() const
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    // Counted from the start of the current stream, without baseBytes, unlike heardUs.
    return shared_->sinkStarted ? shared_->processedUs : -1;
}

std::optional<qint64> AudioOutput::heardUs() const
{
    assertThread();
    const std::lock_guard lock(shared_->mutex);
    // While less than one buffer has been processed, none of the sound is heard yet.
    if (shared_->state != State::Playing || shared_->processedUs < shared_->bufferUs)
        return std::nullopt;
    // The sink's clock moves in steps; between them the time goes on.
    const qint64 sinceMoveNs = steadyNs() - shared_->movedAtNs;
    if (sinceMoveNs > stalledMs * 1'000'000)
        return std::nullopt;
    // With 192,000 base bytes (1 s), 500,000 us processed, a buffer of 200,000 us and a move 10 ms
    // ago, the result is 1,310,000 us.
    return Pcm::us(shared_->baseBytes) + shared_->processedUs - shared_->bufferUs + sinceMoveNs / 1000;
}

} // namespace clip
