// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/urkunde.h"

TForm9::TForm9(tk::Services &services) : tk::Form(services)
{
    setWindowTitle(QStringLiteral("Form9"));
    resize(300, 200);
}
