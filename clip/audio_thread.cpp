// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/audio_thread.h"

#include "clip/audio_feed.h"
#include "clip/free_memory.h"

namespace clip {

AudioThread::AudioThread()
    : feeds_(std::make_shared<Feeds>()), thread_(new JobThread(QStringLiteral("velk audio")), JobThreadEnd{endWaitMs})
{}

AudioThread::~AudioThread()
{
    // Every sink stops here, on its own thread, and the sound it held goes.
    post([](Feeds &feeds) {
        if (!feeds.empty()) {
            feeds.clear();
            returnFreeMemory();
        }
    });
}

void AudioThread::post(std::function<void(Feeds &)> job)
{
    thread_->post([feeds = feeds_, job = std::move(job)] { job(*feeds); });
}

} // namespace clip
