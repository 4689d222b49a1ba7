// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first next-level clip, with the password of level 2.

#include "screens/filmfenster.h"

#include <QRect>

namespace tk {
class Label;
}

class TForm3 : public FilmFenster {
    Q_OBJECT
public:
    TForm3(tk::Services &services, Forms &forms);

    // MediaPlayer1 and SpeedButton1 (the eject button) come from FilmFenster.
    tk::Label *Label1; // the lead text
    tk::Label *Label2; // the password, on a line of its own

    // Where the clip plays and where the eject button lies, in the client
    // area; the second next-level clip has the same.
    static constexpr QRect kBild{10, 10, 200, 200};
    // Five pixels in from the right edge (257), so that its focus ring keeps
    // tk::kMargin from it.
    static constexpr QRect kAuswurf{227, 208, 25, 22};

protected:
    void FormShow() override;
    void FormClose() override;
    // The lead text and the password, as the window's announcement (ansage).
    void sagePasswortAn();
};

// Gives a label exactly the size of its one line of text, trailing blanks included.
void passeAn(tk::Label *label);
