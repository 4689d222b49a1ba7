// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/audio_thread.h"

#include "clip/free_memory.h"

#include <QThread>

namespace clip {

void Feeds::assertThread() const
{
    Q_ASSERT(thread_ == QThread::currentThread());
}

void Feeds::play(const std::shared_ptr<OutputShared> &shared)
{
    if (!thread_)
        thread_ = QThread::currentThread();
    assertThread();
    if (!device_)
        device_ = makeSoundDevice();
    std::unique_ptr<SoundSink> &sink = sinks_[shared.get()];
    sink.reset();
    sink = device_->play(shared);
}

bool Feeds::end(const OutputShared *shared)
{
    if (thread_)
        assertThread();
    return sinks_.erase(shared) > 0;
}

void Feeds::clear()
{
    if (thread_)
        assertThread();
    sinks_.clear();
    device_.reset();
}

AudioThread::AudioThread()
    : feeds_(std::make_shared<Feeds>())
    , thread_(new JobThread(QStringLiteral("velk audio")), JobThreadEnd{audioEndWaitMs})
{}

AudioThread::~AudioThread()
{
    // Every sink and the device go here, on their own thread, and the sound
    // the sinks held goes with them.
    post([](Feeds &feeds) {
        feeds.clear();
        returnFreeMemory();
    });
}

void AudioThread::post(std::function<void(Feeds &)> job)
{
    thread_->post([feeds = feeds_, job = std::move(job)] { job(*feeds); });
}

} // namespace clip
