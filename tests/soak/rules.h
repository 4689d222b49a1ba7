// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's standing rules, checked after every step of the player, in
// every box and every 10 s of waiting. The numbers of each difficulty are
// written out in the tables of rules.cpp, not worked out the way the game
// works them out, so that a wrong formula in the game breaks a rule.

#include "tests/soak/intent.h"
#include "tests/soak/journal.h"
#include "tests/soak/rig.h"

#include <QRect>

#include <array>
#include <optional>
#include <vector>

namespace soak {

class Rules final : public Referee {
public:
    Rules(int difficulty, Rig &rig, Journal &journal);

    void intend(const Intent &intent) override;
    void done(const Intent &intent) override;
    // Between steps, with no box open.
    void between() override;

    // Window number form has just been shown.
    void shown(int form);
    // A box has just opened: which screen may bring it, and when.
    void boxShown(const fake::Box &box);
    // The process ends at this moment.
    void gameEnded();
    // After the end nothing happens any more, however long one waits.
    void afterEnd();

    int shows(int form) const { return shows_[form]; }
    const QString &ending() const { return ending_; }

private:
    // What an action found before it began, to judge what it did.
    struct Before {
        size_t boxes = 0;
        bool enabled = false;
        QString text;
        int cursor = 0;
        bool selection = false;
        int tag = 0;
        int points = 0, foothold = 0, bar = 0;
        bool go = false;
        int underBox = 0;
    };
    struct Acting {
        Intent intent;
        Before before;
    };
    // The state of a left level that nothing may change any more.
    struct Level1Left {
        int points, goal;
        QString answer;
        bool answerEnabled;
        bool ghost;
        QString task;
        int tag;
        bool ghostTimer;
        qsizetype ghostSounds;
    };
    struct Level2Left {
        QString task;
        int tag;
        QRect taskPlace, prisoner, foothold;
        QString answer;
        bool answerEnabled;
        int rows1, rows2;
        int water3, water4;
    };
    struct Level3Decided {
        int player, rival;
    };

    const Intent *acting(Intent::Kind kind) const;
    const Intent *answering() const;
    TZahlbox *answerBox() const;

    void typed(const Intent &intent, const Before &before);
    void entered(const Intent &intent, const Before &before);
    void expectNothingIf(bool nothing, size_t before, int n);
    void passwordGiven(const Intent &intent, const Before &before);
    int climbStep() const;

    void check();
    void checkTask(int n, const tk::Label *los, std::pair<QString, int> &seen);
    void checkGhost();
    qsizetype ghostLoops();
    void leaveLevel1();
    void leaveLevel2();
    void decideLevel3();
    void checkLevel1Left();
    void checkLevel2Left();
    void checkLevel3Decided();
    QString endMark() const;

    int difficulty_;
    Rig &rig_;
    Journal &journal_;
    const Forms &w_;

    std::vector<Acting> acting_;
    int chosen_ = 1; // "schwer" is selected at start
    int underBox_ = 0;
    std::array<int, 4> rightAnswers_{};

    std::array<int, 10> shows_{};
    std::array<qint64, 10> shownTime_{};
    std::array<std::pair<QString, int>, 3> taskSeen_{};
    std::optional<Level1Left> left1_;
    qsizetype soundSeen_ = 0;
    qsizetype ghostLoops_ = 0;
    std::optional<Level2Left> left2_;
    std::optional<Level3Decided> decided3_;

    QString atEnd_;
    QString ending_;
};

} // namespace soak
