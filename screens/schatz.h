// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Level 3: the race to the treasure.

#include "screens/forms.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <QRect>

class QPushButton;
class TZahlbox;
namespace tk {
class Label;
class Picture;
}

class TForm6 : public tk::Form {
    Q_OBJECT
public:
    TForm6(tk::Services &services, Forms &forms);

    tk::Picture *Image1 = nullptr;  // the race course, the whole ground
    tk::Label *Los = nullptr;       // the task; its Tag is the expected answer
    TZahlbox *Los2 = nullptr;       // the answer box
    QPushButton *Button1 = nullptr; // the player's bar
    QPushButton *Button2 = nullptr; // the rival's bar
    // Where the two bars hang (at height 0, growing downwards).
    static constexpr QRect kOrtBalken{185, -1, 7, 0};
    static constexpr QRect kOrtBalkenGegner{416, 0, 9, 0};
    // The won and the lost screen stop these two (stopRival, stopGo).
    tk::Timer Timer1; // grows the rival's bar
    tk::Timer Go;     // hands over to the won clip

    void NeueAufgabe();
    void Los2KeyUp(int &key);
    void Timer1Timer();
    void GoTimer();

    // The hand-over steps the won and the lost screen ask of this level.
    void stopRival() { Timer1.setEnabled(false); } // the rival's bar stands still
    void stopGo() { Go.setEnabled(false); }        // the won clip is not raised again

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Forms &forms_;
    int bereichA_ = 0;         // range A, copied from Notiz1 when shown
    int bereichB_ = 0;         // range B, the same value
    int schritt_ = 0;          // bar step in pixels
    bool entschieden_ = false; // the race is won or lost
};
