// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/timer.h"
#include "toolkit/dispatcher.h"

namespace tk {

// Keeps the slot running only while the timer is enabled with a positive interval; the dispatcher,
// captured by reference, must outlive the slot.
Timer::Timer(Services &services, int intervalMs, std::function<void()> onTimer, int tag)
    : slot_(services.timers.create(
        [&dispatcher = services.dispatcher, onTimer = std::move(onTimer)] { dispatcher.run(onTimer); }))
    , interval_(intervalMs)
    , tag_(tag)
{}

void Timer::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    // Enabled at interval 0, the timer stays silent until setInterval(50), say, starts it.
    if (on && interval_ > 0)
        slot_->start(interval_);
    else
        slot_->stop();
}

void Timer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    // Stored even while disabled, for the next setEnabled(true) to use.
    interval_ = ms;
    if (!enabled_)
        return;
    if (ms > 0)
        slot_->start(ms);
    else
        slot_->stop();
}

} // namespace tk
