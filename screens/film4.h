#pragma once
// The lost clip.

#include "screens/forms.h"
#include "toolkit/form.h"

class TForm8 : public tk::Form {
    Q_OBJECT
public:
    TForm8(tk::Services &services, Forms &forms);

private:
    Forms &forms_;
};
