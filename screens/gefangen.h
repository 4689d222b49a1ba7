#pragma once
// Level 2: the prisoner climbs out of the shaft while the water rises.

#include "screens/forms.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <functional>

class QPushButton;
class TZahlbox;
namespace tk {
class Label;
class Picture;
}

class TForm4 : public tk::Form {
    Q_OBJECT
public:
    TForm4(tk::Services &services, Forms &forms);

    tk::Timer Timer1;
    tk::Timer Timer2;
    tk::Timer Go;
    tk::Label *Los = nullptr;
    TZahlbox *Los2 = nullptr;

private:
    Forms &forms_;
};
