// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game: the nine windows, created hidden in their fixed order, with the
// settings window as the main window. Every window gets the services and the
// table of windows from here; nothing else is shared.
//
// The settings window is made first and shown by start(); the other eight
// are made, in their order, once it is on the screen and before the game
// takes any input, so the player sees the first window without waiting for
// the other eight. Asking for the windows before start() makes them at once.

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

    // Shows the main window, as the message loop does first, and makes the
    // others once it is on the screen.
    void start();
    // Stops what plays: the clips and the sound, before the process ends.
    void release();

    // The nine windows in the order of creation.
    std::array<tk::Form *, 9> windows() const;

    // How long start() lets the window system take to put the first window
    // on the screen before it makes the others all the same.
    static constexpr int firstWindowWaitMs = 500;

private:
    // Windows 2 to 9, unless they are made already.
    void makeTheOthers() const;
    // The windows made so far, in the order of creation.
    std::array<tk::Form *, 9> made() const;

    tk::Services &services_;
    // The windows in the order of creation; destroyed in reverse, each with
    // its controls, timers and players. Mutable: the last eight are made on
    // the first ask for them, which may come through a const accessor.
    mutable Forms forms_;
    std::unique_ptr<TForm1> form1_;
    mutable std::unique_ptr<TForm2> form2_;
    mutable std::unique_ptr<TForm3> form3_;
    mutable std::unique_ptr<TForm4> form4_;
    mutable std::unique_ptr<TForm5> form5_;
    mutable std::unique_ptr<TForm6> form6_;
    mutable std::unique_ptr<TForm7> form7_;
    mutable std::unique_ptr<TForm8> form8_;
    mutable std::unique_ptr<TForm9> form9_;
};
