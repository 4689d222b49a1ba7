// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the player says before it acts, so that the rules know who caused
// what follows without looking into the player.

#include <QString>

#include <optional>

namespace soak {

struct Intent {
    enum Kind {
        Choose,   // clicks the difficulty `level` on the settings window
        Type,     // types `text` key by key into level `level`'s answer box
        Enter,    // releases Enter in level `level`'s answer box
        Password, // answers level `level`'s password box with `text`, or cancels it
        Close,    // closes the window named `text`
        UnderBox, // acts while a box is open, by the actions below
        Wait,     // lets time pass while a box is open
    };
    // What an Enter should bring, as far as the player knows its text.
    enum class Expect {
        Known,   // the box holds `text`, which means `value` (none: no whole number)
        Nothing, // the box is empty: no box at all
        Unknown, // the box is left as it stands: anything the level may do
    };

    static Intent choose(int difficulty) { return {Choose, difficulty, {}}; }
    static Intent type(int level, const QString &keys) { return {Type, level, keys}; }
    static Intent enter(int level, const QString &text, std::optional<int> value, Expect expect)
    {
        return {Enter, level, text, value, expect};
    }
    static Intent password(int level, const QString &text, bool cancel)
    {
        return {Password, level, text, std::nullopt, Expect::Known, cancel};
    }
    static Intent close(const QString &window) { return {Close, 0, window}; }
    static Intent underBox() { return {UnderBox, 0, {}}; }
    static Intent wait() { return {Wait, 0, {}}; }

    Kind kind;
    int level = 0;
    QString text = {};
    std::optional<int> value = std::nullopt;
    Expect expect = Expect::Known;
    bool cancel = false; // Password: the box is cancelled
};

// Told by the player before and after each of its actions, and between
// the stretches of a long wait.
class Referee {
public:
    virtual void intend(const Intent &intent) = 0;
    virtual void done(const Intent &intent) = 0;
    virtual void between() = 0;

protected:
    ~Referee() = default;
};

} // namespace soak
