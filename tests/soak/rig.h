// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game that the soak plays, and what the player, the rules and the
// journal all need to know about it.

#include "app/game.h"
#include "tests/support/fixture.h"

#include <QEvent>
#include <QObject>

#include <array>
#include <functional>

namespace soak {

inline const std::array<const char *, 3> kDifficulty = {"Leicht", "schwer", "Unmöglich"};

// The seed decides the difficulty, so that a replay plays the same game.
inline int difficultyOf(quint64 seed)
{
    return static_cast<int>(seed % 3);
}

// A whole game with the fixture's doubles, started by the soak itself. The
// time of day follows the virtual clock, so each reseed of the game's
// generator sees the millisecond it would see in a real game.
struct Rig : fake::Kit {
    explicit Rig(qint64 dayStart)
    {
        clock.ms = static_cast<int>(dayStart);
        clock.follow = &timers;
    }
    Game game{services};
    const Forms forms = formsOf(game);
};

// Reports each passage of a window from hidden to visible, the moment it
// happens (inside the hand-over that shows it), with the window's number.
class ShowWatch : public QObject {
public:
    std::function<void(int form)> onShow;
    void watch(QWidget *window, int form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace soak
