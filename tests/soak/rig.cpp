// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/soak/rig.h"

namespace soak {

// Marks each window with its number and reports its Show events through onShow, without holding
// back the event from the window.
void ShowWatch::watch(QWidget *window, int form)
{
    window->setProperty("soakForm", form);
    window->installEventFilter(this);
}

bool ShowWatch::eventFilter(QObject *watched, QEvent *event)
{
    // With no onShow set, the passage goes unreported. The number comes from the property that
    // watch sets.
    if (event->type() == QEvent::Show && onShow)
        onShow(watched->property("soakForm").toInt());
    return false;
}

} // namespace soak
