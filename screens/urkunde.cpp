// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/urkunde.h"
#include "toolkit/window_frame.h"
#include "toolkit/palette.h"

// Gives a window without controls its title, font, ground and place.
TForm9::TForm9(tk::Services &services) : tk::Form(services)
{
    setWindowTitle(QStringLiteral("Form9"));
    setFont(tk::sansFont());
    tk::setGround(this, palette().color(QPalette::Button));
    move(82, 93);
    // resize() leaves out the window frame, so the outer size is converted first.
    resize(tk::clientOfOuter(435, 300));
}
