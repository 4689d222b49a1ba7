// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line. The game itself takes no arguments; --help and
// --version are answered, Qt's own options (-platform, -style, -reverse ...)
// are left to QApplication, and anything else is refused with the usage,
// before any window system is touched, so that answers and refusals work
// without a display.

#include <optional>

// The exit code when the command line has been answered (0 for --help and
// --version, 2 for a wrong argument); nothing when the game is to start,
// which is the case when there are no arguments or only Qt's options.
std::optional<int> answerCommandLine(int argc, char *argv[]);
