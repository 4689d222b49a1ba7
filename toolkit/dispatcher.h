// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "toolkit/services.h"

namespace tk {

// Every handler entry point (click, key release, show, close, timer tick) runs
// through one dispatcher. A failure ends the handler and shows the error box;
// the game then goes on with whatever state the finished steps left.
class Dispatcher {
public:
    explicit Dispatcher(Dialogs &dialogs) : dialogs_(dialogs) {}

    // Runs the handler; false when it failed (the error box has been shown) or
    // when the process has already ended.
    bool run(const std::function<void()> &handler);

    // True once a process end has unwound to the outermost handler (tests only:
    // the real process end never returns).
    bool halted() const { return halted_; }

    // The error box text: a full stop is added when the last character sorts
    // after the full stop.
    static QString errorText(const QString &message);

private:
    Dialogs &dialogs_;
    int depth_ = 0;
    bool halted_ = false;
};

} // namespace tk
