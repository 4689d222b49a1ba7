#pragma once
// The second next-level clip, with the password of level 3.

#include "screens/film.h"

class TForm5 : public TForm3 {
    Q_OBJECT
public:
    TForm5(tk::Services &services, Forms &forms);
};
