// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the four clip windows share: the player, the eject button and closing
// on its click.

#include "screens/forms.h"
#include "toolkit/form.h"

#include <memory>

namespace tk {
class SpeedButton;
}

// A clip window: resizable, with only a close box, on dark grey with the
// window font, the client area of the designed tool window, centred on the
// screen. It plays one clip into a rectangle of itself, which screen readers
// call "Film"; its eject button closes it, and Escape presses that button.
// While the clip plays the keyboard is on the window itself: Enter and Space
// do nothing until Tab reaches the button. Once the clip has played to its
// end, or when there is no clip to play, the button has the keyboard and
// Enter or Space goes on.
class FilmFenster : public tk::Form {
    Q_OBJECT
public:
    std::unique_ptr<tk::MediaPlayer> MediaPlayer1; // plays into this window; has no controls of its own
    tk::SpeedButton *SpeedButton1 = nullptr;       // the eject button: closes the window

    void SpeedButton1Click();
    // The clip is over or never began: the eject button takes the keyboard.
    void filmZuEnde();

protected:
    FilmFenster(tk::Services &services, Forms &forms, const QString &caption, QSize outer);

    // Makes the eject button: the red glyph centred, no text, pressed by a
    // click and by Escape, and by Space or Enter once it has the keyboard
    // (Tab, or the clip's end). name is what screen readers announce; the
    // description names the keys.
    void auswurfKnopf(const QRect &place, const QString &name);

    // What a screen reader says as the window gets the keyboard, and again
    // on the eject button before its keys: the window's one line to hear.
    // After auswurfKnopf.
    void ansage(const QString &text);

    // Opens the clip and plays it scaled into the rectangle of this window. A
    // clip that cannot be opened fails here and the later steps are skipped;
    // the eject button then has the keyboard once the error box is closed.
    void spieleFilm(const QString &file, const QRect &rect);

    Forms &forms_;
};
