// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_feed.h"

#include "clip/budget.h"

#include <QObject>
#include <QThread>

namespace clip {

// Ties clip time to a stream of bytes: feedStartUs_ is the time of the first byte fed, and Pcm
// converts between offsets from it and times. The AudioOutput is made on first use by append or
// start; clear drops it along with the time base.
SoundOutput::SoundOutput(QObject *owner, AudioThread &audio) : owner_(owner), audio_(audio)
{
    format_.setSampleRate(Pcm::sampleRate);
    format_.setChannelCount(Pcm::channels);
    format_.setSampleFormat(QAudioFormat::Int16);
}

SoundOutput::~SoundOutput() = default;

void SoundOutput::assertThread() const
{
    Q_ASSERT(QThread::currentThread() == owner_->thread());
}

AudioOutput &SoundOutput::output()
{
    if (!output_)
        output_ = std::make_unique<AudioOutput>(audio_);
    return *output_;
}

void SoundOutput::append(const char *bytes, qsizetype size, qint64 startUs)
{
    assertThread();
    // Only the first append sets the time base; later chunks are taken to follow without a gap,
    // whatever their startUs.
    if (feedStartUs_ < 0)
        feedStartUs_ = qMax<qint64>(0, startUs);
    AudioOutput &out = output();
    out.append(bytes, size);
    fedBytes_ += size;
    endUs_ = feedStartUs_ + Pcm::us(fedBytes_);
    const qint64 queued = out.appended() - out.consumed();
    if (queued > Pcm::bytes(budget::soundQueuedUs))
        out.skip(queued - Pcm::bytes(budget::soundQueuedUs));
}

void SoundOutput::clear()
{
    assertThread();
    output_.reset();
    fedBytes_ = 0;
    feedStartUs_ = -1;
    endUs_ = 0;
}

void SoundOutput::start(qint64 positionUs)
{
    assertThread();
    AudioOutput &out = output();
    // A new output starts where the clock stands.
    if (feedStartUs_ >= 0)
        out.skip(Pcm::bytes(positionUs - feedStartUs_) - out.consumed());
    out.start();
}

std::optional<qint64> SoundOutput::heard() const
{
    assertThread();
    if (!output_ || feedStartUs_ < 0)
        return std::nullopt;
    const std::optional<qint64> heard = output_->heardUs();
    if (!heard)
        return std::nullopt;
    return feedStartUs_ + *heard;
}

void SoundOutput::skipTo(qint64 us, qint64 heardUs)
{
    assertThread();
    // Measured from what is heard, not from the first byte, so consumed() is not subtracted here.
    if (output_)
        output_->skip(Pcm::bytes(us - heardUs));
}

void SoundOutput::passed(qint64 us)
{
    assertThread();
    // The target counts from the first byte, so what was consumed comes off: fed from 2 s, passed
    // at 3 s aims at 192000 bytes, and with 48000 consumed skips 144000.
    if (output_ && feedStartUs_ >= 0 && !output_->heardUs())
        output_->skip(Pcm::bytes(us - feedStartUs_) - output_->consumed());
}

qint64 SoundOutput::unreadBytes() const
{
    assertThread();
    return output_ ? output_->appended() - output_->consumed() : 0;
}

qint64 SoundOutput::heldBytes() const
{
    assertThread();
    return output_ ? output_->heldBytes() : 0;
}

} // namespace clip
