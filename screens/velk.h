// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings window: the difficulty, the ghost notice, start and cancel.

#include "screens/forms.h"
#include "toolkit/form.h"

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

    tk::Picture *Image1;
    tk::Label *Label1;
    tk::Label *Label3;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QRadioButton *RB1;
    QRadioButton *RB2;
    QRadioButton *RB3;

    void RB2Click(QRadioButton *sender);
    void Image1Click();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Forms &forms_;
};
