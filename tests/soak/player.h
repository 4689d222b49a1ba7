// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seeded player: how well, how fast and how restless it plays comes from
// its seed, and so does every choice it makes. It chooses a difficulty,
// answers right and wrong, types through the key filter, pastes what the
// filter would drop, gives right and wrong passwords, dawdles, clicks
// pictures and buttons and closes windows at random moments, also while a
// box is open. Before each action that the rules judge it says what it
// intends.

#include "tests/soak/intent.h"
#include "tests/soak/journal.h"
#include "tests/soak/rig.h"

#include <array>
#include <optional>
#include <random>

class QWidget;

namespace soak {

class Player {
public:
    Player(quint64 seed, int difficulty, Journal &journal);

    // The time of day at which the game starts.
    qint64 dayStart() const { return dayStart_; }
    // Past this many steps the player only closes windows.
    int budget() const { return budget_; }
    QString describe() const;

    void meet(Rig &rig, Referee &referee);

    void step();
    // Past the budget: closes the window in front until the game is over.
    void finish();
    // Window number form has just been shown.
    void shown(int form) { showOrder_[form] = ++showCounter_; }
    // A box is open: the player may let time pass and close windows before
    // answering it. Returns what an input box gives back.
    QString underBox(const fake::Box &box);

private:
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return uniform(0, 99) < percent; }
    template <typename Action>
    void act(const Intent &intent, Action &&action)
    {
        referee_->intend(intent);
        action();
        referee_->done(intent);
    }

    QWidget *pickWindow();
    QWidget *frontWindow() const;
    void settingsStep();
    void levelStep(int n);
    bool think(QWidget *window);
    void empty(TZahlbox *box);
    void typeKeys(int n, const QString &text);
    void answerRight(int n, const Level &l);
    void answerWrong(int n, const Level &l);
    void put(int n, const QString &text, bool typed);
    void typeMess(int n, const Level &l);
    void paste(int n);
    void enter(int n, const QString &text, std::optional<int> value, Intent::Expect expect);
    void password(int n);
    void clickSomething(int n);
    void clipStep(QWidget *window);
    void closeWindow(QWidget *window, const QString &what);
    void wait(qint64 ms);
    void boxWait(qint64 ms);
    void closeUnderBox();

    quint64 seed_;
    int difficulty_;
    Journal &journal_;
    std::mt19937 rng_;
    qint64 dayStart_ = 0;
    Rig *rig_ = nullptr;
    Referee *referee_ = nullptr;
    const Forms *w_ = nullptr;

    // How well, how fast and how restless.
    double skill_ = 1;
    int thinkMs_ = 0;
    double passwords_ = 0;
    bool dawdler_ = false;
    bool quitter_ = false;
    int boxActions_ = 0;
    bool cancels_ = false;
    int budget_ = 0;

    int chosen_ = 1; // "schwer" is selected at start
    int boxDepth_ = 0;
    QString password_;
    bool passwordCancelled_ = false;
    std::array<qint64, 10> showOrder_{};
    qint64 showCounter_ = 0;
};

} // namespace soak
