// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's audio thread: the one thread that talks to the sound server,
// through the sound device (clip/sound_sink.h) and the sinks of every sound
// that plays. The module owns it and ends it when it goes, after every sink
// and the device have gone on their own thread.
//
// Threads: made, posted to and ended from the owner's thread (the GUI
// thread); the jobs, the device and the sinks run on the audio thread. With
// libpulse the device runs the server's event loop on a thread of its own,
// which it ends and joins when it goes (clip/pulse_sink.h).

#include "clip/job_thread.h"
#include "clip/sound_sink.h"

#include <functional>
#include <map>
#include <memory>

namespace clip {

// The audio thread's own: the device, made at the first sound, and the sinks
// of the sounds that play, by their record.
class Feeds {
public:
    Feeds() = default;
    Feeds(const Feeds &) = delete;
    Feeds &operator=(const Feeds &) = delete;
    ~Feeds() = default;

    // Starts the record's sound.
    void play(const std::shared_ptr<OutputShared> &shared);
    // Ends the record's sink; true when there was one.
    bool end(const OutputShared *shared);
    // Ends every sink, then the device.
    void clear();

private:
    void assertThread() const;

    std::unique_ptr<SoundDevice> device_;
    std::map<const OutputShared *, std::unique_ptr<SoundSink>> sinks_;
    const QThread *thread_ = nullptr; // where the first job ran
};

class AudioThread {
public:
    AudioThread();
    // Ends every sink and the device, then ends the thread and joins it (see
    // audioEndWaitMs).
    ~AudioThread();
    AudioThread(const AudioThread &) = delete;
    AudioThread &operator=(const AudioThread &) = delete;

    // Runs the job on the audio thread, in order, with its feeds.
    void post(std::function<void(Feeds &)> job);

private:
    // Shared with every job, so that a thread left to the process's end (held
    // by a server, see audioEndWaitMs) still finds its feeds.
    std::shared_ptr<Feeds> feeds_;
    OwnedJobThread thread_;
};

} // namespace clip
