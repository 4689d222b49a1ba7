// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings window: the difficulty, the ghost notice, start and cancel.

#include "screens/forms.h"
#include "toolkit/form.h"

#include <QRect>

class QPushButton;
class QRadioButton;
namespace tk {
class Label;
class Picture;
}

class TForm1 : public tk::Form {
    Q_OBJECT
public:
    TForm1(tk::Services &services, Forms &forms);

    tk::Picture *Image1;  // the ghost; a click plays its sound; shown while the ghost is on
    tk::Label *Label1;    // the ghost notice, shown with Image1
    tk::Label *Label3;    // "Schwierigkeitsgrade:", before the three difficulties
    QPushButton *BitBtn1; // "OK": starts level 1; the default button
    QPushButton *BitBtn2; // "Abbrechen": ends the game; Escape presses it
    QRadioButton *RB1;    // "Leicht": range 30, no ghost
    QRadioButton *RB2;    // "schwer": range 100, ghost on; checked at start
    QRadioButton *RB3;    // "Unmöglich": range 200, ghost on
    static constexpr QRect kOrtLeicht{108, 152, 54, 17}; // RB1's place in the client area

    void RB2Click(QRadioButton *sender);
    void Image1Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Forms &forms_;
};
