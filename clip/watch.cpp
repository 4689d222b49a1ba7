// SPDX-License-Identifier: GPL-3.0-or-later
// The module's export for its tests (clip/watch.h).
#include "clip/watch.h"

#include "clip/player.h"

namespace clip {

// Reads a player's private state for the tests through static functions, which velkClipWatch hands
// out as a table of pointers. Asking and fetching are separate steps: ask leaves a request with
// the decoding thread and wakes it, and held later copies the answer.
class Watch {
public:
    static watch::PlayerState state(const tk::clip::Player &player)
    {
        const auto &self = static_cast<const Player &>(player);
        self.assertThread();
        return {self.playing_, self.ended_, bool(self.decoder_), self.position()};
    }

    static bool ask(const tk::clip::Player &player)
    {
        const auto &self = static_cast<const Player &>(player);
        self.assertThread();
        DecodeThread *thread = self.decoder_.get();
        if (!thread)
            return false;
        thread->heldAsked_ = true;
        thread->wake(); // carries nothing: the answer waits under the shared lock
        return true;
    }

    static bool held(const tk::clip::Player &player, watch::Held *held, int *answers)
    {
        const auto &self = static_cast<const Player &>(player);
        self.assertThread();
        DecodeThread *thread = self.decoder_.get();
        if (!thread)
            return false;
        // Sizes and count are copied under one lock, so they belong together. This succeeds even
        // before an answer has come; a count that has risen since ask marks a new one.
        const std::lock_guard lock(thread->shared_.mutex);
        *held = {thread->heldBytes_, thread->soundBytes_};
        *answers = thread->answers_;
        return true;
    }
};

} // namespace clip

extern "C" Q_DECL_EXPORT clip::watch::Functions velkClipWatch()
{
    return {&clip::Watch::state, &clip::Watch::ask, &clip::Watch::held};
}
