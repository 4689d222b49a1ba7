// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keyboard on an X server that no window manager runs: a kiosk, a bare X
// session. A window manager gives a newly mapped window the keyboard and
// moves it to whichever window the user turns to. Without one, X sends the
// keys to the window under the pointer until a program sets the keyboard to
// a window of its own; that window then keeps it wherever the pointer goes,
// until some program sets it elsewhere. Qt sets it on every click. So the
// game's keys did nothing until a click, and after one the game held the
// keyboard against every other program.
//
// Without a window manager the game does for its own windows what one would,
// and no more:
// - its first window takes the keyboard as it is shown;
// - a window of the game that the pointer enters takes it, unless another
//   program holds it (X says so with the crossing): the keys come to that
//   window by the pointer anyway, and taken, the game knows it has them, so
//   its boxes come and take their keys;
// - when the pointer moves from the game into another program's window, the
//   keyboard follows the pointer again, as X had it before the game took
//   it; on the bare screen, where nobody wants the keys, the game keeps them;
// - a window that had the keyboard and is hidden hands it to the game's
//   window in front (the open box, else the window that had it last).
// A program that sets the keyboard to its own window keeps it: the game never
// takes it from there. Whether a window manager runs, X says on the root
// window (_NET_SUPPORTING_WM_CHECK); one that starts or ends later is noticed.
// All of it goes through a connection of its own to the X server, read when
// it has something to say, so the GUI thread never waits on the server here.

#include <memory>

class QWidget;

namespace tk {

class X11Keyboard {
public:
    // Nothing (a null pointer) unless the game runs on X11 and was built
    // with xcb.
    static std::unique_ptr<X11Keyboard> make();
    virtual ~X11Keyboard() = default;

    // Whether X is known to run without a window manager.
    virtual bool withoutWindowManager() const = 0;
    // The game's first window is shown, and nobody has given it the
    // keyboard: without a window manager it takes it (at once, or as soon
    // as X has said that no window manager runs).
    virtual void firstWindowShown(QWidget *window) = 0;
};

} // namespace tk
