// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's audio thread: the one thread that talks to the sound server,
// through the feeds of every sound that plays (clip/audio_feed.h). The module
// owns it and ends it when it goes, after every sink has stopped on its own
// thread.
//
// Threads: made, posted to and ended from the owner's thread (the GUI
// thread); the jobs and the feeds run on the audio thread.

#include "clip/job_thread.h"

#include <functional>
#include <map>
#include <memory>

namespace clip {

class Feed;
struct OutputShared;

// The feeds of the sounds that play, by their record: the audio thread's own.
using Feeds = std::map<const OutputShared *, std::unique_ptr<Feed>>;

class AudioThread {
public:
    AudioThread();
    // Stops every sink, then ends the thread; a thread held by a sound server
    // is waited for at most endWaitMs (see JobThreadEnd).
    ~AudioThread();
    AudioThread(const AudioThread &) = delete;
    AudioThread &operator=(const AudioThread &) = delete;

    // Runs the job on the audio thread, in order, with its feeds.
    void post(std::function<void(Feeds &)> job);

    static constexpr int endWaitMs = 1500;

private:
    // Shared with every job, so that a thread left to the process's end (held
    // by a server) still finds its feeds.
    std::shared_ptr<Feeds> feeds_;
    OwnedJobThread thread_;
};

} // namespace clip
