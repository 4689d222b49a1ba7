#pragma once
// The first next-level clip, with the password of level 2.

#include "screens/forms.h"
#include "toolkit/form.h"

class TForm3 : public tk::Form {
    Q_OBJECT
public:
    TForm3(tk::Services &services, Forms &forms);

protected:
    Forms &forms_;
};
