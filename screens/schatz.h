// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Level 3: the race to the treasure.

#include "screens/forms.h"
#include "toolkit/accessible.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <QPushButton>
#include <QRect>

class TZahlbox;
namespace tk {
class Label;
class Picture;
}

// A bar of the race: a plain button face hanging from the top edge,
// invisible at height 0, that grows downwards to the treasure. It shows no
// text and does nothing when pressed, so it never takes the keyboard: Tab
// stays with the answer box, where the ring can be seen. Screen readers hear
// its standing, in per cent of its way (a height of ziel is there), each
// time it grows by wachsen.
class Balken : public QPushButton, public tk::Amount {
    Q_OBJECT
public:
    Balken(QWidget *parent, const QRect &ort, int ziel);
    // Grows by step pixels.
    void wachsen(int step);

    int amount() const override;
    int amountMaximum() const override { return 100; }
    QString amountSpoken() const override;

private:
    int ziel_;
};

class TForm6 : public tk::Form {
    Q_OBJECT
public:
    TForm6(tk::Services &services, Forms &forms);

    tk::Picture *Image1 = nullptr; // the race course, the whole ground
    tk::Label *Los = nullptr;      // the task; its Tag is the expected answer
    TZahlbox *Los2 = nullptr;      // the answer box
    Balken *Button1 = nullptr;     // the player's bar
    Balken *Button2 = nullptr;     // the rival's bar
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
