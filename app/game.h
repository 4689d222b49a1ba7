// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game: the nine windows, created hidden in their fixed order, with the
// settings window as the main window. Every window gets the services and the
// table of windows from here; nothing else is shared.

#include "screens/forms.h"
#include "toolkit/services.h"

#include <array>
#include <memory>

namespace tk {
class Form;
}

class Game {
public:
    explicit Game(tk::Services &services);
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // Shows the main window, as the message loop does first.
    void start();
    // Stops what plays: the clips and the sound, before the process ends.
    void release();

    // The nine windows in the order of creation.
    std::array<tk::Form *, 9> windows() const;

private:
    tk::Services &services_;
    Forms forms_;
    // The windows in the order of creation; destroyed in reverse, each with
    // its controls, timers and players.
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm4> form4_;
    std::unique_ptr<TForm5> form5_;
    std::unique_ptr<TForm6> form6_;
    std::unique_ptr<TForm7> form7_;
    std::unique_ptr<TForm8> form8_;
    std::unique_ptr<TForm9> form9_;
};
