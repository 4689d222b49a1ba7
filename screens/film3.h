// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The won clip. Closing it ends the game. Beside the eject button a button
// offers the certificate, a window of the game's own; a player who leaves it
// alone ends the game as before.

#include "screens/filmfenster.h"

class QPushButton;
class Ehrenurkunde;

// MediaPlayer1 and SpeedButton1 (the eject button, along the bottom) come
// from FilmFenster.
class TForm7 : public FilmFenster {
    Q_OBJECT
public:
    TForm7(tk::Services &services, Forms &forms);

    // "Urkunde", in the row between the picture and the eject button: opens
    // the certificate. Tab reaches it after the eject button; Alt+U presses
    // it from anywhere in the window.
    QPushButton *UrkundeKnopf = nullptr;
    static constexpr QRect kOrtUrkunde{5, 263, 339, 22};

    void UrkundeKnopfClick();
    // The certificate's window; null until the button is first pressed.
    Ehrenurkunde *urkunde() const { return urkunde_; }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Ehrenurkunde *urkunde_ = nullptr;
};
