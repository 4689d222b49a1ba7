// SPDX-License-Identifier: GPL-3.0-or-later
// The clip module's entry point, which the game resolves when it loads the
// module (on its loading thread) and calls on the GUI thread.

#include "clip/player.h"
#include "clip/sound_player.h"

#include <mutex>

namespace {

// The game has no log; failures reach the player as results. FFmpeg's log
// level is global, so it is set once.
void quiet()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

extern "C" Q_DECL_EXPORT tk::clip::Player *velkCreateClipPlayer()
{
    quiet();
    return new clip::Player;
}

extern "C" Q_DECL_EXPORT tk::clip::SoundPlayer *velkCreateSoundPlayer()
{
    quiet();
    return clip::createSoundPlayer();
}
