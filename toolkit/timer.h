// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "toolkit/services.h"

namespace tk {

// A window's timer: Enabled, Interval and Tag. Enabling an enabled timer
// changes nothing, its rhythm included; a timer ticks whether its window is
// shown or hidden. Each tick runs the handler through the dispatcher.
class Timer {
public:
    Timer(Services &services, int intervalMs, std::function<void()> onTimer, int tag = 0);
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    int interval() const { return interval_; }
    // A new interval restarts the period of an enabled timer.
    void setInterval(int ms);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

private:
    std::unique_ptr<TimerSlot> slot_;
    int interval_;
    int tag_;
    bool enabled_ = false;
};

} // namespace tk
