// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole game on real widgets with virtual time, scripted boxes, recorded
// media and sound, and an observable process end.

#include "app/game.h"
#include "tests/support/fakes.h"

#include <QStringList>

class QWidget;
class TZahlbox;

// Names of the game's windows that are visible, in creation order.
QStringList visibleWindows(const Game &game);

struct Fixture : fake::Kit {
    Game game{services};

    Fixture() { game.start(); }

    const Forms &forms() const { return game.forms(); }

    // Moves virtual time on, running every timer tick that falls due.
    void advance(qint64 ms) { timers.advance(ms); }

    // The process has ended: at once, or by the main window's termination.
    bool ended() const { return process.ended || process.terminated || dispatcher.halted(); }

    QStringList visible() const { return visibleWindows(game); }

    // Types text into an answer box as the player would (through the key
    // filter) and releases Enter there.
    static void type(TZahlbox *box, const QString &text);
    static void enter(TZahlbox *box);
    static void answer(TZahlbox *box, const QString &text);
    static void answer(TZahlbox *box, int value) { answer(box, QString::number(value)); }

    // Closes a window by its close box.
    static void closeBox(QWidget *window);
};
