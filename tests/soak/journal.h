// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bookkeeping of one game: its step count, the step log that a failing
// game is played again to print, and the first broken rule.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace fake {
class Timers;
}

namespace soak {

class Journal {
public:
    // logging keeps the step log; verbose also prints it as it goes.
    Journal(bool logging, bool verbose) : logging_(logging || verbose), verbose_(verbose) {}

    // The virtual clock that stamps the log, once the game exists.
    void setClock(const fake::Timers *timers) { timers_ = timers; }

    int steps() const { return steps_; }
    void nextStep() { ++steps_; }

    bool ok() const { return failure_.isEmpty(); }
    const QString &failure() const { return failure_; }
    QStringList takeLog() { return std::move(log_); }

    // The message is made only when the check fails: checks run thousands
    // of times per game, also in the sanitizers' slow builds.
    template <typename Message>
    bool expect(bool condition, Message &&what)
    {
        if (!condition)
            fail(what());
        return condition;
    }
    void fail(const QString &what);

    // The step log is kept only when asked for: a failing game is played
    // again from its seed to tell its steps.
    template <typename Text>
    void note(Text &&what)
    {
        if (logging_)
            add(what());
    }

    // Runs an action; anything that gets past the dispatcher is a failure.
    template <typename F>
    void guarded(F &&action)
    {
        try {
            action();
        } catch (...) {
            escaped();
        }
    }

private:
    void add(const QString &line);
    void escaped();

    bool logging_;
    bool verbose_;
    const fake::Timers *timers_ = nullptr;
    int steps_ = 0;
    QString failure_;
    QStringList log_;
};

} // namespace soak
