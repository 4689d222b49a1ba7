// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_feed.h"

#include <QAudioSink>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace clip {

namespace {
// A sound output whose clock has stood still this long while it should play
// has lost its sound server.
constexpr qint64 stalledSoundMs = 1000;

bool failed(const QAudioSink &sink)
{
    const QAudio::Error error = sink.error();
    return error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
}
} // namespace

void SoundFeed::append(const char *bytes, qsizetype size)
{
    Q_ASSERT(QThread::currentThread() == thread());
    compact();
    data_.append(bytes, size);
    appended_ += size;
    emit readyRead();
}

void SoundFeed::clear()
{
    data_.clear();
    read_ = 0;
    appended_ = 0;
}

qint64 SoundFeed::skip(qint64 bytes)
{
    const qsizetype n = qsizetype(qBound<qint64>(0, bytes, unread()));
    read_ += n;
    compact();
    return n;
}

void SoundFeed::compact()
{
    if (read_ > 256 * 1024) {
        data_.remove(0, read_);
        read_ = 0;
    }
}

qint64 SoundFeed::readData(char *out, qint64 max)
{
    Q_ASSERT(QThread::currentThread() == thread()); // the sink pulls on the player's thread
    const qint64 n = qMin<qint64>(max, unread());
    std::memcpy(out, data_.constData() + read_, size_t(n));
    read_ += n;
    return n;
}

SoundOutput::SoundOutput(QObject *owner) : owner_(owner) {}

SoundOutput::~SoundOutput()
{
    drop();
}

void SoundOutput::assertThread() const
{
    Q_ASSERT(QThread::currentThread() == owner_->thread());
}

SoundOutput::Choice SoundOutput::choose(int sampleRate, int channels)
{
    assertThread();
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull())
        return Choice::NoDevice;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(qBound(1, channels, 2));
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device_.isFormatSupported(format))
        format = device_.preferredFormat();
    if (format.sampleFormat() == QAudioFormat::Unknown || format.channelCount() < 1 || format.sampleRate() < 1)
        return Choice::Unsupported;
    format_ = format;
    return Choice::Ready;
}

void SoundOutput::append(const char *bytes, qsizetype size, qint64 startUs)
{
    if (feedStartUs_ < 0)
        feedStartUs_ = qMax<qint64>(0, startUs);
    feed_.append(bytes, size);
    endUs_ = feedStartUs_ + us(feed_.appended());
}

void SoundOutput::clear()
{
    drop();
    feed_.clear();
    feedStartUs_ = -1;
    endUs_ = 0;
}

void SoundOutput::start(qint64 positionUs)
{
    assertThread();
    if (!format_.isValid())
        return;
    if (sink_) {
        sink_->resume();
        return;
    }
    // A new output starts where the clock stands.
    if (feedStartUs_ >= 0)
        feed_.skip(bytes(positionUs - feedStartUs_) - feed_.consumed());
    sinkStartUs_ = qMax<qint64>(0, feedStartUs_) + us(feed_.consumed());
    sink_ = std::make_unique<QAudioSink>(device_, format_);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, owner_, [this] {
        if (sink_ && failed(*sink_))
            QTimer::singleShot(0, owner_, [this] { drop(); });
    });
    heardUs_ = -1;
    sink_->start(&feed_);
    if (failed(*sink_))
        drop();
}

void SoundOutput::suspend()
{
    assertThread();
    if (sink_)
        sink_->suspend();
}

void SoundOutput::drop()
{
    if (!sink_)
        return;
    assertThread();
    // Never called from the sink's own signal (that goes through the event
    // loop first), so the sink can go at once.
    QObject::disconnect(sink_.get(), nullptr, owner_, nullptr);
    sink_->stop();
    sink_.reset();
}

std::optional<qint64> SoundOutput::heard()
{
    assertThread();
    if (!sink_ || sink_->state() != QAudio::ActiveState)
        return std::nullopt;
    // What the sink has taken, less its buffer: the sound being heard. The
    // buffer's fill level is too unsteady to count, so a full one is assumed,
    // and the clock follows only once the buffer has filled.
    const qint64 taken = sink_->processedUSecs();
    const qint64 bufferUs = us(sink_->bufferSize());
    if (taken < bufferUs)
        return std::nullopt;
    const qint64 heard = sinkStartUs_ + taken - bufferUs;
    const qint64 nowMs = QDeadlineTimer::current().deadline();
    if (heard == heardUs_) {
        if (heardAtMs_ >= 0 && nowMs - heardAtMs_ > stalledSoundMs)
            drop();
        return std::nullopt;
    }
    heardUs_ = heard;
    heardAtMs_ = nowMs;
    return heard;
}

void SoundOutput::skipTo(qint64 us, qint64 heardUs)
{
    sinkStartUs_ += this->us(feed_.skip(bytes(us - heardUs)));
}

void SoundOutput::passed(qint64 us)
{
    if (!sink_ && feedStartUs_ >= 0)
        feed_.skip(bytes(us - feedStartUs_) - feed_.consumed());
}

qint64 SoundOutput::playedUs() const
{
    return sink_ ? sink_->processedUSecs() : -1;
}

bool SoundOutput::running() const
{
    return sink_ && sink_->state() == QAudio::ActiveState;
}

} // namespace clip
