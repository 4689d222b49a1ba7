// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole game on real widgets with virtual time, scripted boxes, recorded
// media and sound, and an observable process end; and what a player does
// there: choose a difficulty, press keys, answer a level's task, give a
// level's password, close a window.

#include "app/game.h"
#include "tests/support/fakes.h"

#include <QAbstractButton>
#include <QStringList>

#include <utility>

class QRadioButton;
class QWidget;
class TForm2;
class TZahlbox;
namespace tk {
class Form;
class Label;
} // namespace tk

// The game's table of windows, from its windows in their order.
Forms formsOf(const Game &game);

// Names of the game's windows that are visible, in creation order.
QStringList visibleWindows(const Game &game);

// A level's window and what its answer check works on.
struct Level {
    tk::Form *form;
    tk::Label *task; // its tag is the right answer
    TZahlbox *box;
    QAbstractButton *password; // null on level 3
};
// Level n (1 to 3) of the game.
Level levelOf(const Forms &w, int n);

// The settings window's button of a difficulty: 1 Leicht, 2 schwer,
// 3 Unmöglich.
QRadioButton *difficultyButton(const Forms &w, int difficulty);

// The password that skips level n (1 or 2), as the next-level window after
// that level tells it.
const QString &passwordAfter(int level);

// What a player does with the keyboard and the mouse.
struct Moves {
    // Types text into an answer box as the player would (through the key
    // filter) and releases Enter there.
    static void type(TZahlbox *box, const QString &text);
    static void enter(TZahlbox *box);
    static void answer(TZahlbox *box, const QString &text);
    static void answer(TZahlbox *box, int value) { answer(box, QString::number(value)); }
    // Types text and releases Enter; returns what the box held just before
    // Enter, that is what the key filter let through.
    static QString typeAndEnter(TZahlbox *box, const QString &text);

    // The task's right answer, once or more.
    static void answerRight(const Level &level, int times = 1);
    // The same on a level's window (TForm2, TForm4 or TForm6).
    template <class LevelWindow>
    static void answerRight(LevelWindow *level, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            answer(level->Los2, level->Los->tag());
    }

    // A key pressed and released where the window has the keyboard focus
    // (the window itself when nothing in it has), as the player's key
    // arrives.
    static void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Clicks a difficulty's button on the settings window.
    static void chooseDifficulty(const Forms &w, int difficulty);
    // Chooses the difficulty and presses "OK": level 1 shows.
    static TForm2 *startLevel1(const Forms &w, int difficulty);

    // Closes a window by its close box.
    static void closeBox(QWidget *window);
};

// The game, started, on a kit of doubles whose clip player and sound are
// parameters (the constructor's arguments go to the clip player).
template <class MediaT = fake::Media, class SoundT = fake::Sound>
struct GameFixture : fake::KitOf<MediaT, SoundT>, Moves {
    template <class... MediaArgs>
    explicit GameFixture(MediaArgs &&...mediaArgs) : fake::KitOf<MediaT, SoundT>(std::forward<MediaArgs>(mediaArgs)...)
    {
        game.start();
    }

    Game game{this->services};

    const Forms &forms() const { return forms_; }

    // Moves virtual time on, running every timer tick that falls due.
    void advance(qint64 ms) { this->timers.advance(ms); }

    QStringList visible() const { return visibleWindows(game); }

    // Gives level n its password through its "Passwort" button.
    void passLevel(int n)
    {
        this->dialogs.answerInput(passwordAfter(n));
        levelOf(forms(), n).password->click();
    }

    // Answers level n right until it announces its end with one more box of
    // the given text; returns the number of answers it took (500 at most).
    int answerRightUntil(int n, const QString &end)
    {
        const Level level = levelOf(forms(), n);
        const auto before = this->dialogs.texts().count(end);
        int answers = 0;
        while (this->dialogs.texts().count(end) == before && answers < 500) {
            answerRight(level);
            ++answers;
        }
        return answers;
    }

private:
    const Forms forms_ = formsOf(game);
};

using Fixture = GameFixture<>;

// Level n (1 to 3) on the difficulty, reached as the player does: the
// levels before it by their passwords, the clips by their eject buttons.
Level reachLevel(Fixture &f, int n, int difficulty);
