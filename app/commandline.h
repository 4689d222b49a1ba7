// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line. The game itself takes no arguments; --help and
// --version are answered, Qt's own options (-platform, -style, -reverse ...)
// are left to QApplication, and anything else is refused with the usage,
// before any window system is touched, so that answers and refusals work
// without a display.

#include <optional>
#include <string>

// The exit code when the command line has been answered (0 for --help and
// --version, 2 for a wrong argument); nothing when the game is to start,
// which is the case when there are no arguments or only Qt's options.
std::optional<int> answerCommandLine(int argc, char *argv[]);

// The window system the command line chooses, for Qt to open: a platform
// by Qt's -platform, an X display by -display. Call it only for a command
// line that starts the game (answerCommandLine gave nothing).
struct ChosenWindowSystem {
    bool platform = false;
    std::string display; // empty: none named
};
ChosenWindowSystem chosenWindowSystem(int argc, char *argv[]);

// Without anything to show the windows on (no X display, no Wayland
// display, no platform chosen by the command line or QT_QPA_PLATFORM) Qt
// aborts, with words of its own about reinstalling; the game says instead,
// in German and English, that it needs a graphical session, and exits with
// 1. Nothing when there is something to try.
std::optional<int> answerWithoutDisplay(const ChosenWindowSystem &chosen);
