// SPDX-License-Identifier: GPL-3.0-or-later
// Die Velk! — start-up: the services, the nine windows, the message loop.

#include "app/commandline.h"
#include "app/game.h"
#include "toolkit/dispatcher.h"
#include "toolkit/qt_german.h"
#include "toolkit/qt_media.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_sound.h"
#include "toolkit/random.h"
#include "toolkit/widgets.h"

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

    tk::QtTimerEngine timers;
    tk::QtDialogs dialogs;
    tk::QtMediaFactory media;
    tk::QtSound sound;
    tk::SystemClock clock;
    tk::LcgRandom random(clock);
    tk::QtProcess process;
    tk::Dispatcher dispatcher(dialogs);
    tk::QtDesktop desktop;
    tk::Services services{timers, dialogs, media, sound, random, process, dispatcher, desktop};

    Game game(services);
    process.shutdown = [&game] { game.release(); };
    game.start();
    QApplication::exec();
    return 0;
}
