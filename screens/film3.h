// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The won clip. Closing it ends the game.

#include "screens/forms.h"
#include "toolkit/form.h"

#include <memory>

namespace tk {
class SpeedButton;
}

class TForm7 : public tk::Form {
    Q_OBJECT
public:
    TForm7(tk::Services &services, Forms &forms);

    std::unique_ptr<tk::MediaPlayer> MediaPlayer1;
    tk::SpeedButton *SpeedButton1;

    void SpeedButton1Click();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Forms &forms_;
};
