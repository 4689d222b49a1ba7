// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/pulse_sink.h"

#include "clip/audio_feed.h"

#include <pulse/pulseaudio.h>

#include <QThread>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace clip {

namespace {

using pulse::answerMs;

// How often a stream's clock is asked for and its buffer topped up.
constexpr int tickMs = 40;
// The name the server shows for the game and its sounds.
constexpr char appName[] = "Die Velk!";

// The loop's lock, held for a scope of the audio thread.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop *loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    pa_threaded_mainloop *loop_;
};

// A one-shot timer of the loop, started anew or stopped; used under the
// loop's lock, and runs on the loop thread. With a context it counts on the
// monotonic clock, so a wall clock set back does not stretch a wait on the
// server; without one (between connections) on the wall clock.
class LoopTimer {
public:
    explicit LoopTimer(pa_mainloop_api *api) : api_(api) {}
    ~LoopTimer() { stop(); }
    LoopTimer(const LoopTimer &) = delete;
    LoopTimer &operator=(const LoopTimer &) = delete;

    void start(int ms, std::function<void()> run, const pa_context *context = nullptr)
    {
        stop();
        run_ = std::move(run);
        const pa_usec_t us = pa_usec_t(ms) * PA_USEC_PER_MSEC;
        if (context) {
            event_ = pa_context_rttime_new(context, pa_rtclock_now() + us, &LoopTimer::fire, this);
        } else {
            timeval at{};
            pa_gettimeofday(&at);
            pa_timeval_add(&at, us);
            event_ = api_->time_new(api_, &at, &LoopTimer::fire, this);
        }
    }
    void stop()
    {
        if (event_)
            api_->time_free(event_);
        event_ = nullptr;
        run_ = nullptr;
    }
    bool active() const { return event_ != nullptr; }

private:
    static void fire(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *self)
    {
        auto *timer = static_cast<LoopTimer *>(self);
        api->time_free(event);
        timer->event_ = nullptr;
        // What runs may start the timer anew, or end its owner.
        const std::function<void()> run = std::move(timer->run_);
        timer->run_ = nullptr;
        if (run)
            run();
    }

    pa_mainloop_api *api_;
    pa_time_event *event_ = nullptr;
    std::function<void()> run_;
};

// The server's sample format nearest to one the module converts to; the
// server converts the rest.
pa_sample_format_t streamFormat(pa_sample_format_t device, AVSampleFormat &format)
{
    switch (device) {
    case PA_SAMPLE_U8:
        format = AV_SAMPLE_FMT_U8;
        return PA_SAMPLE_U8;
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
        format = AV_SAMPLE_FMT_S16;
        return PA_SAMPLE_S16NE;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
        format = AV_SAMPLE_FMT_S32;
        return PA_SAMPLE_S32NE;
    default:
        format = AV_SAMPLE_FMT_FLT;
        return PA_SAMPLE_FLOAT32NE;
    }
}

class PulseSink;

class PulseDevice final : public SoundDevice {
public:
    PulseDevice();
    ~PulseDevice() override;
    PulseDevice(const PulseDevice &) = delete;
    PulseDevice &operator=(const PulseDevice &) = delete;

    // The audio thread.
    std::unique_ptr<SoundSink> play(std::shared_ptr<OutputShared> shared) override;
    pa_threaded_mainloop *loop() const { return loop_; }
    void assertAudioThread() const { Q_ASSERT(QThread::currentThread() == thread_); }

    // Under the loop's lock, on either thread.
    void assertLocked() const
    {
        Q_ASSERT(pa_threaded_mainloop_in_thread(loop_) || QThread::currentThread() == thread_);
    }
    pa_mainloop_api *api() const { return api_; }
    void add(PulseSink *sink) { sinks_.insert(sink); }
    void remove(PulseSink *sink)
    {
        sinks_.erase(sink);
        waiting_.erase(sink);
    }
    // The sink wants a connection that answers: told at once when there is
    // one, otherwise by ready() or failed() once connecting ends.
    void want(PulseSink *sink);
    // A wait on the server ran out: it hangs, and the connection goes.
    void hung() { lost(); }

private:
    static void contextChanged(pa_context *context, void *self);
    void connect();
    void settle();
    // The connection that answered went: its sinks try once more.
    void lost();
    // Connecting ended without an answer: the sinks waiting for it are
    // silence.
    void connectFailed();
    // Lets go of the context without waiting on the server.
    void drop();

    const QThread *const thread_ = QThread::currentThread();
    pa_threaded_mainloop *loop_ = nullptr;
    pa_mainloop_api *api_ = nullptr;
    pa_context *context_ = nullptr;
    bool ready_ = false;
    std::set<PulseSink *> sinks_;
    std::set<PulseSink *> waiting_;
    std::unique_ptr<LoopTimer> deadline_; // connecting
    std::unique_ptr<LoopTimer> settle_;   // the context's state, looked at outside its callback
};

class PulseSink final : public SoundSink {
public:
    // Under the loop's lock.
    PulseSink(PulseDevice &device, std::shared_ptr<OutputShared> shared);
    // On the audio thread; takes the loop's lock.
    ~PulseSink() override;
    PulseSink(const PulseSink &) = delete;
    PulseSink &operator=(const PulseSink &) = delete;

    // From the device, under the loop's lock.
    void ready(pa_context *context);
    void failed() { giveUp(); }
    void lost();

private:
    static void deviceAnswered(pa_context *, const pa_sink_info *info, int eol, void *self);
    static void streamChanged(pa_stream *, void *self);
    static void wantsMore(pa_stream *, size_t bytes, void *self);
    static void started(pa_stream *, void *self);
    static void ranDry(pa_stream *, void *self);
    static void timed(pa_stream *, int success, void *self);

    void assertLoopThread() const { Q_ASSERT(pa_threaded_mainloop_in_thread(device_.loop())); }
    void openStream();
    void settle();
    void fill(size_t bytes);
    void tick();
    void publish(qint64 processedUs);
    OutputState state() const;
    // Waits for the operation's answer, at most answerMs.
    bool await(pa_operation *operation);
    void answered();
    void cancel();
    void closeStream();
    // Played to its end: the stream goes.
    void finish();
    // Lost for good: the owner is told.
    void giveUp();

    PulseDevice &device_;
    FeedReader reader_;
    pa_context *context_ = nullptr; // the connection the sound plays on, not owned
    pa_stream *stream_ = nullptr;
    pa_operation *operation_ = nullptr; // the answer waited for
    std::string deviceName_;
    pa_sample_spec deviceSampling_{};
    bool deviceKnown_ = false;
    LoopTimer limit_; // the answer's
    LoopTimer clock_;
    LoopTimer settle_;
    bool retried_ = false;
    bool opening_ = false; // the stream is connecting
    bool playing_ = false; // the server plays it, its buffer filled
    bool done_ = false;    // played to its end or lost for good
    qint64 processedUs_ = 0;
    int drainedTicks_ = 0;
};

PulseDevice::PulseDevice()
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return;
    api_ = pa_threaded_mainloop_get_api(loop_);
    deadline_ = std::make_unique<LoopTimer>(api_);
    settle_ = std::make_unique<LoopTimer>(api_);
    pa_threaded_mainloop_set_name(loop_, "velk sound");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        deadline_.reset();
        settle_.reset();
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

PulseDevice::~PulseDevice()
{
    assertAudioThread();
    if (!loop_)
        return;
    {
        const Locked lock(loop_);
        Q_ASSERT(sinks_.empty()); // every sink goes first
        drop();
        deadline_.reset();
        settle_.reset();
    }
    // Ends the loop thread and joins it: it is in no call that waits.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

std::unique_ptr<SoundSink> PulseDevice::play(std::shared_ptr<OutputShared> shared)
{
    assertAudioThread();
    if (!loop_) {
        FeedReader(std::move(shared)).fail();
        return std::make_unique<SoundSink>();
    }
    const Locked lock(loop_);
    return std::make_unique<PulseSink>(*this, std::move(shared));
}

void PulseDevice::want(PulseSink *sink)
{
    assertLocked();
    if (ready_)
        return sink->ready(context_);
    waiting_.insert(sink);
    if (!context_)
        connect();
}

void PulseDevice::connect()
{
    context_ = pa_context_new(api_, appName);
    if (!context_)
        return connectFailed();
    pa_context_set_state_callback(context_, &PulseDevice::contextChanged, this);
    deadline_->start(
        answerMs, [this] { connectFailed(); }, context_);
    // The game never starts a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        settle_->start(
            0, [this] { settle(); }, context_);
}

void PulseDevice::contextChanged(pa_context *, void *self)
{
    // Looked at from the loop, outside libpulse's own call, so that the
    // context may go then.
    auto *device = static_cast<PulseDevice *>(self);
    device->settle_->start(
        0, [device] { device->settle(); }, device->context_);
}

void PulseDevice::settle()
{
    if (!context_)
        return;
    switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY: {
        if (ready_)
            return;
        deadline_->stop();
        ready_ = true;
        const std::set<PulseSink *> waiting = std::move(waiting_);
        waiting_.clear();
        for (PulseSink *sink : waiting)
            sink->ready(context_);
        return;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        return ready_ ? lost() : connectFailed();
    default:
        return; // still connecting, within the deadline
    }
}

void PulseDevice::drop()
{
    deadline_->stop();
    settle_->stop();
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    ready_ = false;
}

void PulseDevice::lost()
{
    if (!ready_)
        return connectFailed();
    // The sinks let go of their streams before the context goes.
    ready_ = false;
    const std::vector<PulseSink *> sinks(sinks_.begin(), sinks_.end());
    for (PulseSink *sink : sinks)
        sink->lost();
    drop();
    // The next connection is made when a sound wants one: a game without a
    // server, or between sounds, wakes for nothing.
    if (!waiting_.empty())
        connect();
}

void PulseDevice::connectFailed()
{
    drop();
    const std::set<PulseSink *> waiting = std::move(waiting_);
    waiting_.clear();
    for (PulseSink *sink : waiting)
        sink->failed();
}

PulseSink::PulseSink(PulseDevice &device, std::shared_ptr<OutputShared> shared)
    : device_(device), reader_(std::move(shared)), limit_(device.api()), clock_(device.api()), settle_(device.api())
{
    device_.assertLocked();
    device_.add(this);
    device_.want(this);
}

PulseSink::~PulseSink()
{
    device_.assertAudioThread();
    const Locked lock(device_.loop());
    device_.remove(this);
    cancel();
    closeStream();
    limit_.stop();
    clock_.stop();
    settle_.stop();
}

void PulseSink::ready(pa_context *context)
{
    device_.assertLocked();
    context_ = context;
    deviceKnown_ = false;
    // The server's default output, asked anew for each stream: it may have
    // changed, and with it the format it prefers.
    if (!await(pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", &PulseSink::deviceAnswered, this)))
        giveUp();
}

void PulseSink::deviceAnswered(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    auto *sink = static_cast<PulseSink *>(self);
    sink->assertLoopThread();
    if (info) {
        sink->deviceName_ = info->name ? info->name : "";
        sink->deviceSampling_ = info->sample_spec;
        sink->deviceKnown_ = true;
    }
    if (eol == 0)
        return;
    sink->answered();
    // No output at all (eol < 0): a server without one.
    if (eol < 0 || !sink->deviceKnown_)
        return sink->giveUp();
    sink->openStream();
}

void PulseSink::openStream()
{
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    pa_sample_spec sampling{};
    sampling.format = streamFormat(deviceSampling_.format, format);
    sampling.rate = deviceSampling_.rate;
    sampling.channels = deviceSampling_.channels;
    if (!pa_sample_spec_valid(&sampling) || !reader_.setDevice(format, int(sampling.rate), sampling.channels))
        return giveUp();
    // Channels in the order FFmpeg's usual layouts have them.
    pa_channel_map map{};
    pa_channel_map_init_extend(&map, sampling.channels, PA_CHANNEL_MAP_WAVEEX);
    stream_ = pa_stream_new(context_, appName, &sampling, &map);
    if (!stream_)
        return giveUp();
    pa_stream_set_state_callback(stream_, &PulseSink::streamChanged, this);
    pa_stream_set_write_callback(stream_, &PulseSink::wantsMore, this);
    pa_stream_set_started_callback(stream_, &PulseSink::started, this);
    pa_stream_set_underflow_callback(stream_, &PulseSink::ranDry, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(sinkBufferUs, &sampling));
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    reader_.startStream();
    processedUs_ = 0;
    playing_ = false;
    drainedTicks_ = 0;
    if (pa_stream_connect_playback(stream_, deviceName_.empty() ? nullptr : deviceName_.c_str(), &buffer,
                                   PA_STREAM_NOFLAGS, nullptr, nullptr)
        < 0)
        return giveUp();
    opening_ = true;
    limit_.start(
        answerMs, [this] { device_.hung(); }, context_);
}

void PulseSink::streamChanged(pa_stream *, void *self)
{
    auto *sink = static_cast<PulseSink *>(self);
    sink->assertLoopThread();
    // Looked at from the loop, outside libpulse's own call, so that the
    // stream may go then.
    sink->settle_.start(
        0, [sink] { sink->settle(); }, sink->context_);
}

void PulseSink::settle()
{
    if (!stream_)
        return;
    switch (pa_stream_get_state(stream_)) {
    case PA_STREAM_READY:
        if (opening_) {
            opening_ = false;
            limit_.stop();
            publish(0);
            fill(pa_stream_writable_size(stream_));
            tick();
        }
        return;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The connection went with it: the device tells every sink.
        if (pa_context_get_state(context_) != PA_CONTEXT_READY)
            return;
        // The stream alone (its output went): tried once more.
        cancel();
        closeStream();
        if (retried_)
            return giveUp();
        retried_ = true;
        return ready(context_);
    default:
        return;
    }
}

void PulseSink::wantsMore(pa_stream *, size_t bytes, void *self)
{
    auto *sink = static_cast<PulseSink *>(self);
    sink->assertLoopThread();
    sink->fill(bytes);
}

void PulseSink::fill(size_t bytes)
{
    while (stream_ && bytes > 0 && bytes != size_t(-1)) {
        void *data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data || size == 0)
            return;
        const qint64 got = reader_.read(static_cast<char *>(data), qint64(size));
        if (got <= 0) {
            pa_stream_cancel_write(stream_);
            return; // more may come: the clock tops the buffer up
        }
        if (pa_stream_write(stream_, data, size_t(got), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= qMin(bytes, size_t(got));
    }
}

void PulseSink::started(pa_stream *, void *self)
{
    auto *sink = static_cast<PulseSink *>(self);
    sink->assertLoopThread();
    sink->playing_ = true;
    sink->publish(sink->processedUs_);
}

void PulseSink::ranDry(pa_stream *, void *self)
{
    auto *sink = static_cast<PulseSink *>(self);
    sink->assertLoopThread();
    sink->playing_ = false;
    sink->publish(sink->processedUs_);
}

OutputState PulseSink::state() const
{
    if (reader_.drained())
        return OutputState::Stopped;
    return playing_ ? OutputState::Playing : OutputState::Starting;
}

void PulseSink::publish(qint64 processedUs)
{
    processedUs_ = processedUs;
    // The stream's time is what has been heard: no buffer to take off.
    reader_.publish(state(), processedUs, 0);
}

// Tops the stream's buffer up with sound appended since, asks for its clock
// and gives the stream back once the sound has been played to its end.
void PulseSink::tick()
{
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    fill(pa_stream_writable_size(stream_));
    if (!operation_ && !await(pa_stream_update_timing_info(stream_, &PulseSink::timed, this)))
        return giveUp();
    drainedTicks_ = reader_.drained() ? drainedTicks_ + 1 : 0;
    if (drainedTicks_ * tickMs >= drainedMs)
        return finish();
    clock_.start(
        tickMs, [this] { tick(); }, context_);
}

void PulseSink::timed(pa_stream *stream, int success, void *self)
{
    auto *sink = static_cast<PulseSink *>(self);
    sink->assertLoopThread();
    sink->answered();
    pa_usec_t us = 0;
    if (success && pa_stream_get_time(stream, &us) >= 0)
        sink->publish(qint64(us));
}

bool PulseSink::await(pa_operation *operation)
{
    if (!operation)
        return false;
    operation_ = operation;
    limit_.start(
        answerMs, [this] { device_.hung(); }, context_);
    return true;
}

void PulseSink::answered()
{
    limit_.stop();
    if (operation_)
        pa_operation_unref(operation_);
    operation_ = nullptr;
}

void PulseSink::cancel()
{
    limit_.stop();
    if (!operation_)
        return;
    pa_operation_cancel(operation_);
    pa_operation_unref(operation_);
    operation_ = nullptr;
}

void PulseSink::closeStream()
{
    clock_.stop();
    settle_.stop();
    playing_ = opening_ = false;
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_started_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseSink::lost()
{
    cancel();
    closeStream();
    context_ = nullptr;
    if (done_)
        return;
    if (retried_)
        return giveUp();
    retried_ = true;
    reader_.setState(OutputState::Starting);
    device_.want(this);
}

void PulseSink::finish()
{
    cancel();
    closeStream();
    done_ = true;
    reader_.setState(OutputState::Stopped);
}

void PulseSink::giveUp()
{
    cancel();
    closeStream();
    context_ = nullptr;
    done_ = true;
    reader_.fail();
}

} // namespace

std::unique_ptr<SoundDevice> makePulseSoundDevice()
{
    return std::make_unique<PulseDevice>();
}

} // namespace clip
