// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's services on Qt, wired in one place: the program runs on them, and
// the end-to-end test and the screenshot tool replace only the ones they fake.

#include "toolkit/services.h"

#include <QString>

#include <functional>
#include <memory>

namespace tk {

// Services used instead of the real ones; the caller keeps them alive. A
// real service is made only where no replacement is given.
struct Replacements {
    TimerEngine *timers = nullptr;
    Dialogs *dialogs = nullptr;
    MediaFactory *media = nullptr;
    Sound *sound = nullptr;
    Random *random = nullptr;
    Process *process = nullptr;
    Desktop *desktop = nullptr;
    Paper *paper = nullptr;
};

class QtServices {
public:
    // clipModule: the clip module's file; empty for the one beside the program.
    explicit QtServices(const Replacements &with = {}, const QString &clipModule = QString());
    ~QtServices();
    QtServices(const QtServices &) = delete;
    QtServices &operator=(const QtServices &) = delete;

    Services &services() { return *services_; }

    // Runs at an immediate end of the real process, before it exits; unused
    // when the process is replaced.
    void onShutdown(std::function<void()> release);

private:
    // What this object made and owns: the real services chosen in place of
    // missing replacements, and the dispatcher.
    struct Owned;

    // Both are filled in the constructor body, one step after the other, so
    // the order of these lines does not matter.
    std::unique_ptr<Owned> owned_;
    std::unique_ptr<Services> services_;
};

} // namespace tk
