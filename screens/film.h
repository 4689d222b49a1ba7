// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first next-level clip, with the password of level 2.

#include "screens/forms.h"
#include "toolkit/form.h"

#include <memory>

namespace tk {
class Label;
class SpeedButton;
}

class TForm3 : public tk::Form {
    Q_OBJECT
public:
    TForm3(tk::Services &services, Forms &forms);

    std::unique_ptr<tk::MediaPlayer> MediaPlayer1; // plays into this window; has no controls of its own
    tk::Label *Label1;               // the lead text
    tk::SpeedButton *SpeedButton1;
    tk::Label *Label2;               // the password, on a line of its own

    // The button is wired once, here; a derived window's own handler runs in
    // place of this one.
    virtual void SpeedButton1Click();

protected:
    void FormShow() override;
    void FormClose() override;

    Forms &forms_;
};

// What every clip window shares: a resizable window with only a close box, on
// dark grey with the window font, the client area of the designed tool
// window, centred on the screen.
void filmFenster(tk::Form &window, const QString &caption, int outerWidth, int outerHeight);

// The eject button that closes a clip window: the red glyph centred, no text.
// Tab, Space, Enter and Escape reach it from the keyboard. name is what
// screen readers announce.
tk::SpeedButton *auswurfKnopf(tk::Form &window, const QRect &place, const QString &name);

// Gives a label exactly the size of its one line of text, trailing blanks included.
void passeAn(tk::Label *label);

// Opens the clip and plays it scaled into the rectangle of the window. A clip
// that cannot be opened fails here and the later steps are skipped.
void spieleFilm(tk::MediaPlayer &player, tk::Form &window, const QString &file, const QRect &rect);
