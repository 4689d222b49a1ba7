// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/dispatcher.h"

namespace tk {

QString Dispatcher::errorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

bool Dispatcher::run(const std::function<void()> &handler)
{
    if (halted_)
        return false;
    ++depth_;
    bool ok = false;
    try {
        QString failure;
        try {
            handler();
            ok = true;
        } catch (const Failure &f) {
            failure = f.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // The error box is modal and timers tick under it, so a process end
        // can arrive from inside it as well.
        if (!ok)
            dialogs_.error(errorText(failure));
    } catch (const Halt &) {
        if (--depth_ > 0)
            throw;
        halted_ = true;
        return false;
    }
    --depth_;
    return ok;
}

} // namespace tk
