// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The second next-level clip, with the password of level 3. Same window as
// the first one; its own show and close handlers replace the first one's.

#include "screens/film.h"

class TForm5 : public TForm3 {
    Q_OBJECT
public:
    TForm5(tk::Services &services, Forms &forms);

protected:
    void FormShow() override;
    void FormClose() override;
};
