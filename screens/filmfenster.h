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
// screen. It plays one clip into a rectangle of itself; its eject button
// closes it, and Escape presses that button. It shows with the keyboard on
// the window itself: Enter and Space do nothing until Tab reaches the button.
class FilmFenster : public tk::Form {
    Q_OBJECT
public:
    std::unique_ptr<tk::MediaPlayer> MediaPlayer1; // plays into this window; has no controls of its own
    tk::SpeedButton *SpeedButton1 = nullptr;       // the eject button: closes the window

    void SpeedButton1Click();

protected:
    FilmFenster(tk::Services &services, Forms &forms, const QString &caption, QSize outer);

    // Makes the eject button: the red glyph centred, no text, pressed by a
    // click and by Escape, and by Space or Enter once Tab has reached it.
    // name is what screen readers announce.
    void auswurfKnopf(const QRect &place, const QString &name);

    // Opens the clip and plays it scaled into the rectangle of this window. A
    // clip that cannot be opened fails here and the later steps are skipped.
    void spieleFilm(const QString &file, const QRect &rect);

    Forms &forms_;
};
