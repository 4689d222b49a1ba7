// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/qt_sink.h"

#include "clip/audio_feed.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

namespace clip {

namespace {

// Feeds one sink from its record, converted to the device's format.
class QtFeed final : public QIODevice, public SoundSink {
public:
    explicit QtFeed(std::shared_ptr<OutputShared> shared) : reader_(std::move(shared))
    {
        clock_.setInterval(40);
        QObject::connect(&clock_, &QTimer::timeout, this, [this] { publish(); });
    }
    ~QtFeed() override { end(); }

    // Chooses the device and starts the sink.
    void begin();
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        Q_ASSERT(QThread::currentThread() == thread()); // the sink pulls on the audio thread
        return reader_.read(out, max);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // How often and how far apart a failed sink is tried again.
    static constexpr int retries = 10;
    static constexpr int retryMs = 500;

    void lose(); // NOLINT(bugprone-virtual-near-miss): the sink is lost; this is no QIODevice::close()
    void fail();
    void end();
    void publish();

    FeedReader reader_;
    std::unique_ptr<QAudioSink> sink_;
    QAudioFormat format_;
    QTimer clock_;
    int retriesLeft_ = retries;
    int drainedTicks_ = 0;
};

void QtFeed::end()
{
    clock_.stop();
    if (sink_) {
        sink_->stop();
        sink_.reset();
    }
}

void QtFeed::begin()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // No device at all: no sound server, or one without outputs.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return fail();
    format_ = device.preferredFormat();
    if (!reader_.setDevice(sampleFormatOf(format_.sampleFormat()), format_.sampleRate(), format_.channelCount()))
        return fail();
    if (!isOpen())
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    reader_.startStream();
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
void QtFeed::lose() // NOLINT(bugprone-virtual-near-miss): see the declaration
{
    end();
    if (retriesLeft_ <= 0)
        return fail();
    --retriesLeft_;
    reader_.setState(OutputState::Starting);
    QTimer::singleShot(retryMs, this, [this] { begin(); });
}

void QtFeed::fail()
{
    end();
    reader_.fail();
}

void QtFeed::publish()
{
    if (!sink_)
        return;
    const QAudio::Error error = sink_->error();
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
        return lose();
    bool drained = false;
    OutputState state = OutputState::Stopped;
    switch (sink_->state()) {
    case QAudio::ActiveState:
        state = OutputState::Playing;
        break;
    case QAudio::SuspendedState:
        state = OutputState::Starting;
        break;
    case QAudio::IdleState: // ran dry: more may come, or the sound has ended
        drained = reader_.drained();
        state = drained ? OutputState::Stopped : OutputState::Starting;
        break;
    case QAudio::StoppedState:
        state = OutputState::Stopped;
        break;
    }
    reader_.publish(state, sink_->processedUSecs(), format_.durationForBytes(qint32(sink_->bufferSize())));
    if (sink_->state() == QAudio::IdleState && reader_.queued())
        emit readyRead();
    // A sound that has been played to its end gives its stream back, once
    // what the server still holds of it has been heard.
    drainedTicks_ = drained ? drainedTicks_ + 1 : 0;
    if (drainedTicks_ * clock_.interval() >= drainedMs)
        end();
}

class QtDevice final : public SoundDevice {
public:
    std::unique_ptr<SoundSink> play(std::shared_ptr<OutputShared> shared) override
    {
        auto feed = std::make_unique<QtFeed>(std::move(shared));
        feed->begin();
        return feed;
    }
};

} // namespace

std::unique_ptr<SoundDevice> makeQtSoundDevice()
{
    return std::make_unique<QtDevice>();
}

} // namespace clip
