// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Level 1: subtraction tasks in the castle, the points gauge and the ghost.

#include "components/notiz.h"
#include "screens/forms.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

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

    tk::Picture *Image1;
    tk::Label *Los;
    tk::Picture *Image2;
    tk::Gauge *Pun;
    tk::Label *Label1;
    tk::SpeedButton *SpeedButton2;
    TZahlbox *Los2;
    tk::Timer Timer1;
    tk::Timer Timer2;
    tk::Timer Go;
    TNotiz Notiz1;

    void Rechnen();
    void Los2KeyUp(int &key);
    void Timer1Timer();
    void Timer2Timer();
    void SpeedButton2Click();
    void GoTimer();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    // Widens the task label as far as the longest task of the ranges needs.
    void passeLosAn();

    Forms &forms_;
    int bereichA_ = 0;  // range A, copied from Notiz1 when shown
    int bereichB_ = 0;  // range B
    int richtige_ = 0;  // right answers on this screen
};
