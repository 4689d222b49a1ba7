// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lost clip. Closing it leaves level 3 behind it, standing still.

#include "screens/filmfenster.h"

// MediaPlayer1 and SpeedButton1 (the eject button, along the bottom) come
// from FilmFenster.
class TForm8 : public FilmFenster {
    Q_OBJECT
public:
    TForm8(tk::Services &services, Forms &forms);

protected:
    void FormShow() override;
    void FormClose() override;
};
