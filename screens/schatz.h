#pragma once
// Level 3: the race to the treasure.

#include "screens/forms.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

class TZahlbox;
namespace tk {
class Label;
}

class TForm6 : public tk::Form {
    Q_OBJECT
public:
    TForm6(tk::Services &services, Forms &forms);

    tk::Timer Timer1;
    tk::Timer Go;
    tk::Label *Los = nullptr;
    TZahlbox *Los2 = nullptr;

private:
    Forms &forms_;
};
