// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/soak/rig.h"

#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velkh.h"

namespace soak {

Level levelOf(const Forms &w, int n)
{
    switch (n) {
    case 1:
        return {w.Form2, w.Form2->Los2, w.Form2->Los};
    case 2:
        return {w.Form4, w.Form4->Los2, w.Form4->Los};
    default:
        return {w.Form6, w.Form6->Los2, w.Form6->Los};
    }
}

void ShowWatch::watch(QWidget *window, int form)
{
    window->setProperty("soakForm", form);
    window->installEventFilter(this);
}

bool ShowWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && onShow)
        onShow(watched->property("soakForm").toInt());
    return false;
}

} // namespace soak
