// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The won clip. Closing it ends the game.

#include "screens/filmfenster.h"

// MediaPlayer1 and SpeedButton1 (the eject button, along the bottom) come
// from FilmFenster.
class TForm7 : public FilmFenster {
    Q_OBJECT
public:
    TForm7(tk::Services &services, Forms &forms);

protected:
    void FormShow() override;
    void FormClose() override;
};
