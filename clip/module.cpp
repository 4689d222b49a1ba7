// SPDX-License-Identifier: GPL-3.0-or-later
// The clip module's entry point, which the game resolves when it loads the
// module (on its loading thread) and calls on the GUI thread, and the module
// object it makes: the owner of the threads the players share.

#include "clip/audio_thread.h"
#include "clip/budget.h"
#include "clip/job_thread.h"
#include "clip/player.h"
#include "clip/sound_player.h"

#include <mutex>

namespace clip {

namespace {

// FFmpeg's settings for the process, made once. The game has no log;
// failures reach the player as results. No allocation of FFmpeg's may
// exceed the clip's budget for one: a file that claims a huge chunk is
// refused before the memory is taken.
void setUpFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(size_t(budget::largestAllocation));
    });
}

// A decode ends within its time limit (clip/sound_file.h) or soon after it
// is abandoned.
constexpr int decodeEndWaitMs = 5000;

class Module final : public tk::clip::Module {
public:
    std::unique_ptr<tk::clip::Player> createPlayer() override { return std::make_unique<Player>(audio_); }
    std::unique_ptr<tk::clip::SoundPlayer> createSoundPlayer() override
    {
        return clip::createSoundPlayer(audio_, *decoding_);
    }

private:
    // Ended in the reverse order: decodes first, then the sinks.
    AudioThread audio_;
    OwnedJobThread decoding_{new JobThread(QStringLiteral("velk decode")), JobThreadEnd{decodeEndWaitMs}};
};

} // namespace

} // namespace clip

extern "C" Q_DECL_EXPORT tk::clip::Module *velkCreateClipModule()
{
    clip::setUpFfmpeg();
    return new clip::Module;
}
