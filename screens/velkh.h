// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Level 1: subtraction tasks in the castle, the points gauge and the ghost.

#include "components/leistung.h"
#include "components/notiz.h"
#include "screens/forms.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <QRect>

class TZahlbox;
namespace tk {
class Gauge;
class Label;
class Picture;
class SpeedButton;
}

class TForm2 : public tk::Form {
    Q_OBJECT
public:
    TForm2(tk::Services &services, Forms &forms);

    tk::Picture *Image1;           // the castle, the whole ground
    tk::Label *Los;                // the task; its Tag is the expected answer
    tk::Picture *Image2;           // the ghost, shown while it haunts
    tk::Gauge *Pun;                // the points: right answers of half the range
    tk::Label *Label1;             // "Punkte:", above the gauge
    tk::SpeedButton *SpeedButton2; // "Passwort": asks for the password of level 2
    TZahlbox *Los2;                // the answer box
    tk::Timer Timer1;              // rolls for the ghost; the first clip stops it
    tk::Timer Timer2;              // ends the ghost's stay and sets a new task
    tk::Timer Go;                  // hands over to the first clip
    TNotiz Notiz1;                 // the settings record; the settings window writes it
    TLeistung Leistung1;           // what the child did; the three levels count into it

    // Designed places in the client area (the task label's is where it
    // starts; a long task widens it to the left).
    static constexpr QRect kOrtLos{16, 409, 111, 23};
    static constexpr QRect kOrtLos2{128, 400, 121, 35};
    static constexpr QRect kOrtGespenst{216, 96, 78, 101};
    static constexpr QRect kOrtPun{36, 141, 119, 8}; // the bar; its ring lies around it
    static constexpr QRect kOrtPasswort{344, 352, 65, 17};

    void Rechnen();
    void Los2KeyUp(int &key);
    void Timer1Timer();
    void Timer2Timer();
    void SpeedButton2Click();
    void GoTimer();

    // The hand-over steps other windows ask of this level.
    void startGhost() { Timer1.setEnabled(true); } // the ghost starts rolling as the level opens
    void stopGhost() { Timer1.setEnabled(false); } // no more ghosts behind the first clip
    void stopGo() { Go.setEnabled(false); }        // Go would keep raising the clip window

protected:
    void FormShow() override;
    void FormClose() override;

private:
    // Widens the task label as far as the longest task of the ranges needs.
    void passeLosAn();

    Forms &forms_;
    int bereichA_ = 0; // range A, copied from Notiz1 when shown
    int bereichB_ = 0; // range B
    int richtige_ = 0; // right answers on this screen
};
