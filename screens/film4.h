// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lost clip. Closing it leaves level 3 behind it, standing still.

#include "screens/forms.h"
#include "toolkit/form.h"

#include <memory>

namespace tk {
class SpeedButton;
}

class TForm8 : public tk::Form {
    Q_OBJECT
public:
    TForm8(tk::Services &services, Forms &forms);

    std::unique_ptr<tk::MediaPlayer> MediaPlayer1;
    tk::SpeedButton *SpeedButton1;

    void SpeedButton1Click();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Forms &forms_;
};
