// SPDX-License-Identifier: GPL-3.0-or-later
// Die Velk! — start-up: the services, the nine windows, the message loop.

#include "app/commandline.h"
#include "app/game.h"
#include "toolkit/accessible.h"
#include "toolkit/qt_german.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_services.h"
#include "toolkit/pictures.h"

#include <QApplication>
#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;
    const ChosenWindowSystem chosen = chosenWindowSystem(argc, argv);
    if (const std::optional<int> answered = answerWithoutDisplay(chosen))
        return *answered;
    // Whatever of the game talks to the X server talks to the one the
    // command line names, not only Qt.
    if (!chosen.display.empty())
        qputenv("DISPLAY", chosen.display.c_str());

#if defined(__GLIBC__)
    // One heap for every thread. The allocator gives each new thread an arena
    // of its own, which keeps what was freed in it for that arena alone: a
    // clip's decoding thread ends with its clip, its arena passes to one of
    // Qt's short-lived paint helpers, and the next clip's thread starts a
    // fresh one, so the memory of every clip played stayed with the game. The
    // game's threads mostly wait; sharing one heap costs them nothing
    // measurable. Set before the first thread starts.
    mallopt(M_ARENA_MAX, 1);
    // Large blocks (pictures, clip frames, decoded sound) on pages of their
    // own, given back when freed. The allocator otherwise raises its bar for
    // that to the largest block freed so far, and its bar for giving back
    // the heap's free top to twice that: once a level's 650 KiB picture went
    // with its hidden window, every clip frame after it came from the heap,
    // and up to 1.3 MiB of freed heap stayed with the game for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
    QApplication app(argc, argv);
    // Qt's raster painting spreads a large fill over its global thread pool,
    // a thread for every core; each keeps its stack until it has been idle
    // for half a minute. The game's windows are small, and two helpers paint
    // them as fast as fifteen.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    // The application name becomes the windows' class under X11.
    QApplication::setApplicationName(tk::kDesktopName);
    QApplication::setDesktopFileName(tk::kDesktopName);
    QApplication::setWindowIcon(tk::gameIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    // A screen reader may ask for the application before the first window
    // is made: it gets the game's own description from the start.
    tk::installAccessibleFactory();
    // Qt's own texts, such as the answer box's context menu, in German.
    tk::installQtGerman();

    tk::QtServices services;
    Game game(services.services());
    services.onShutdown([&game] { game.release(); });
    game.start();
    QApplication::exec();
    return 0;
}
