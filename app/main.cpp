// SPDX-License-Identifier: GPL-3.0-or-later
// Die Velk! — start-up: the services, the nine windows, the message loop.

#include "app/commandline.h"
#include "app/game.h"
#include "toolkit/qt_german.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_services.h"
#include "toolkit/pictures.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    // The application name becomes the windows' class under X11.
    QApplication::setApplicationName(tk::kDesktopName);
    QApplication::setDesktopFileName(tk::kDesktopName);
    QApplication::setWindowIcon(tk::gameIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts, such as the answer box's context menu, in German.
    tk::installQtGerman();

    tk::QtServices services;
    Game game(services.services());
    services.onShutdown([&game] { game.release(); });
    game.start();
    QApplication::exec();
    return 0;
}
