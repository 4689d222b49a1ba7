// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/audio_output.h"

#include "clip/av_handle.h"
#include "clip/free_memory.h"
#include "clip/sound_convert.h"
#include "clip/sound_limits.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace clip {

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

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool onAudioThread();

} // namespace

// What the owner and the audio thread share; every member under the mutex.
struct OutputShared {
    std::mutex mutex;
    QByteArray data;
    qsizetype read = 0;
    qint64 appended = 0;
    bool looping = false;
    bool finished = false; // nothing more will be appended
    AudioOutput::State state = AudioOutput::State::Starting;
    bool closed = false; // the owner has gone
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

namespace {

// Feeds one sink from its shared queue, converted to the device's format.
// Lives and dies on the audio thread.
class Feed final : public QIODevice {
public:
    explicit Feed(std::shared_ptr<OutputShared> shared) : shared_(std::move(shared))
    {
        clock_.setInterval(40);
        QObject::connect(&clock_, &QTimer::timeout, this, [this] { publish(); });
    }
    ~Feed() override { end(); }

    void begin();
    void suspend()
    {
        suspended_ = true;
        if (sink_)
            sink_->suspend();
        publish();
    }
    void resume()
    {
        suspended_ = false;
        if (sink_)
            sink_->resume();
        publish();
    }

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
    void end()
    {
        clock_.stop();
        if (sink_) {
            sink_->stop();
            sink_.reset();
        }
    }
    void publish();
    // Up to max bytes of the queue, whole frames.
    qint64 take(char *out, qint64 max);

    std::shared_ptr<OutputShared> shared_;
    std::unique_ptr<QAudioSink> sink_;
    Resampler converter_; // null: the device takes Pcm as it is
    QAudioFormat format_;
    QByteArray in_;
    QTimer clock_;
    int retriesLeft_ = retries;
    int drainedTicks_ = 0;
    bool suspended_ = false;
    qint64 lastProcessedUs_ = -1;
    QAudio::State lastState_ = QAudio::StoppedState;
};

void Feed::begin()
{
    Q_ASSERT(onAudioThread());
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
    sink_ = std::make_unique<QAudioSink>(device, format_);
    sink_->start(this);
    if (suspended_)
        sink_->suspend();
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
        shared_->state = AudioOutput::State::Starting;
    }
    QTimer::singleShot(retryMs, this, [this] { begin(); });
}

void Feed::fail()
{
    end();
    const std::lock_guard lock(shared_->mutex);
    shared_->state = AudioOutput::State::Failed;
}

void Feed::publish()
{
    if (!sink_)
        return;
    const QAudio::Error error = sink_->error();
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
        return lose();
    // A pause asked for while the sink was still starting is made good here.
    if (suspended_ && (sink_->state() == QAudio::ActiveState || sink_->state() == QAudio::IdleState))
        sink_->suspend();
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
            shared_->movedAtNs = nowNs();
        }
        shared_->processedUs = processed;
        shared_->bufferUs = buffer;
        switch (state) {
        case QAudio::ActiveState:
            shared_->state = AudioOutput::State::Playing;
            break;
        case QAudio::SuspendedState:
            shared_->state = AudioOutput::State::Suspended;
            break;
        case QAudio::IdleState: // ran dry: more may come, or the sound has ended
            waiting = shared_->read < shared_->data.size();
            drained = !waiting && shared_->finished && !shared_->looping;
            shared_->state = drained ? AudioOutput::State::Stopped : AudioOutput::State::Starting;
            break;
        case QAudio::StoppedState:
            shared_->state = AudioOutput::State::Stopped;
            break;
        }
    }
    if (waiting)
        emit readyRead();
    // A sound that has been played to its end gives its stream back, once
    // what the server still holds of it has been heard.
    drainedTicks_ = drained ? drainedTicks_ + 1 : 0;
    if (drainedTicks_ * clock_.interval() >= 500)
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
    if (n <= 0)
        return 0;
    std::memcpy(out, shared_->data.constData() + shared_->read, size_t(n));
    shared_->read += qsizetype(n);
    shared_->compact();
    return n;
}

qint64 Feed::readData(char *out, qint64 max)
{
    Q_ASSERT(onAudioThread()); // the sink pulls on its own thread
    if (!converter_)
        return take(out, max);
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): open() takes only formats with a frame size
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

// The audio thread. Jobs come in a queue of our own; the thread's event
// dispatcher is woken (no event, no data) and runs them before it next waits.
class AudioThread final : public QThread {
public:
    static AudioThread &instance();

    // Any thread: runs the job on the audio thread, in order.
    void post(std::function<void()> job)
    {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        dispatcher_.load()->wakeUp();
    }

    // The audio thread's own: the feeds of the outputs, by their record.
    std::map<const OutputShared *, std::unique_ptr<Feed>> feeds;

    void end();

protected:
    void run() override;

private:
    void runJobs()
    {
        for (;;) {
            std::function<void()> job;
            {
                const std::lock_guard lock(mutex_);
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<QAbstractEventDispatcher *> dispatcher_{nullptr};
    std::promise<void> ready_;
};

AudioThread *theThread = nullptr;

AudioThread &AudioThread::instance()
{
    // Made once, by the first output, on the GUI thread; never deleted, as a
    // thread held by a sound server may outlive the application object.
    static std::once_flag made;
    std::call_once(made, [] {
        theThread = new AudioThread;
        theThread->setObjectName(QStringLiteral("velk audio"));
        std::future<void> ready = theThread->ready_.get_future();
        theThread->start();
        ready.wait(); // the thread's first steps, no other process
        qAddPostRoutine(endAudioThread);
    });
    return *theThread;
}

void AudioThread::run()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QObject jobs;
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, &jobs, [this] { runJobs(); }, Qt::DirectConnection);
    dispatcher_ = dispatcher;
    ready_.set_value();
    exec();
    runJobs();
    feeds.clear(); // every sink stops here, on its own thread
}

void AudioThread::end()
{
    post([this] { exit(); });
    // A sound server that holds the thread holds it here at most this long;
    // the process ends without it.
    wait(QDeadlineTimer(1500));
}

bool onAudioThread()
{
    return theThread && QThread::currentThread() == theThread;
}

} // namespace

void endAudioThread()
{
    if (theThread && theThread->isRunning())
        theThread->end();
}

AudioOutput::AudioOutput() : shared_(std::make_shared<OutputShared>()), owner_(QThread::currentThread())
{
    AudioThread::instance();
}

AudioOutput::~AudioOutput()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
    }
    if (started_)
        AudioThread::instance().post([shared = shared_] {
            Q_ASSERT(onAudioThread());
            // The sink and the sound it held go here, after the owner's clip.
            if (theThread->feeds.erase(shared.get()) > 0)
                returnFreeMemory();
        });
}

void AudioOutput::append(const char *bytes, qsizetype size)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    shared_->data.append(bytes, size);
    shared_->appended += size;
}

void AudioOutput::append(const QByteArray &bytes)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    if (shared_->data.isEmpty())
        shared_->data = bytes;
    else
        shared_->data.append(bytes);
    shared_->appended += bytes.size();
}

void AudioOutput::clear()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    shared_->data.clear();
    shared_->read = 0;
    shared_->appended = 0;
    shared_->baseBytes = 0;
}

qint64 AudioOutput::skip(qint64 bytes)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    bytes -= bytes % Pcm::bytesPerFrame;
    const qsizetype n = qsizetype(qBound<qint64>(0, bytes, shared_->data.size() - shared_->read));
    shared_->read += n;
    if (shared_->sinkStarted)
        shared_->baseBytes += n;
    shared_->compact();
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
    return shared_->data.size();
}

qint64 AudioOutput::consumed() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->consumed();
}

void AudioOutput::finish()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    shared_->finished = true;
}

void AudioOutput::setLooping(bool looping)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    shared_->looping = looping;
}

void AudioOutput::start()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    AudioThread &thread = AudioThread::instance();
    if (!started_) {
        started_ = true;
        thread.post([shared = shared_] {
            Q_ASSERT(onAudioThread());
            {
                const std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return;
            }
            auto &feed = theThread->feeds[shared.get()];
            feed = std::make_unique<Feed>(shared);
            feed->begin();
        });
        return;
    }
    thread.post([shared = shared_] {
        Q_ASSERT(onAudioThread());
        if (const auto found = theThread->feeds.find(shared.get()); found != theThread->feeds.end())
            found->second->resume();
    });
}

void AudioOutput::suspend()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    if (!started_)
        return;
    AudioThread::instance().post([shared = shared_] {
        Q_ASSERT(onAudioThread());
        if (const auto found = theThread->feeds.find(shared.get()); found != theThread->feeds.end())
            found->second->suspend();
    });
}

AudioOutput::State AudioOutput::state() const
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

qint64 AudioOutput::playedUs() const
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    return shared_->sinkStarted ? shared_->processedUs : -1;
}

std::optional<qint64> AudioOutput::heardUs() const
{
    Q_ASSERT(QThread::currentThread() == owner_);
    const std::lock_guard lock(shared_->mutex);
    if (shared_->state != State::Playing || shared_->processedUs < shared_->bufferUs)
        return std::nullopt;
    // The sink's clock moves in steps; between them the time goes on.
    const qint64 sinceMoveNs = nowNs() - shared_->movedAtNs;
    if (sinceMoveNs > stalledMs * 1'000'000)
        return std::nullopt;
    return Pcm::us(shared_->baseBytes) + shared_->processedUs - shared_->bufferUs + sinceMoveNs / 1000;
}

} // namespace clip
