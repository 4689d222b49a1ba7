// SPDX-License-Identifier: GPL-3.0-or-later
// The module's export for its tests (clip/watch.h).
#include "clip/watch.h"

#include "clip/player.h"

#include <QObject>

namespace clip {

class Watch {
public:
    static watch::PlayerState state(const tk::clip::Player &player)
    {
        const auto &self = static_cast<const Player &>(player);
        self.assertThread();
        return {self.playing_, self.ended_, bool(self.decoder_), self.position()};
    }

    static bool ask(const tk::clip::Player &player, QObject *context, std::function<void(const watch::Held &)> answer)
    {
        const auto &self = static_cast<const Player &>(player);
        self.assertThread();
        DecodeThread *thread = self.decoder_.get();
        if (!thread)
            return false;
        const std::lock_guard lock(thread->shared_.mutex);
        if (!thread->asked_)
            return false;
        const Decoding *decoding = thread->decoding_;
        QMetaObject::invokeMethod(
            thread->asked_,
            [decoding, context, answer = std::move(answer)] {
                const watch::Held held{decoding->heldBytes(), decoding->soundBytes()};
                QMetaObject::invokeMethod(
                    context, [answer, held] { answer(held); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        return true;
    }
};

} // namespace clip

extern "C" Q_DECL_EXPORT clip::watch::Functions velkClipWatch()
{
    return {&clip::Watch::state, &clip::Watch::ask};
}
