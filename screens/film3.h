#pragma once
// The won clip.

#include "screens/forms.h"
#include "toolkit/form.h"

class TForm7 : public tk::Form {
    Q_OBJECT
public:
    TForm7(tk::Services &services, Forms &forms);

private:
    Forms &forms_;
};
