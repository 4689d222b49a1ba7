// SPDX-License-Identifier: GPL-3.0-or-later
// The clip module's entry point, which the game resolves when it loads the
// module (on its loading thread) and calls on the GUI thread.

#include "clip/player.h"

#include <mutex>

extern "C" Q_DECL_EXPORT tk::clip::Player *velkCreateClipPlayer()
{
    // The game has no log; failures reach the player as results. FFmpeg's
    // log level is global, so it is set once.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return new clip::Player;
}
