// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of random games in virtual time. A seeded player (soak/player.*)
// plays each game; after every step, in every box and every 10 s of waiting
// the game's standing rules (soak/rules.*) are checked; the journal
// (soak/journal.*) keeps the count and the first broken rule, and a broken
// rule prints the game's seed and its steps.
//
//   VELK_SOAK_GAMES=n  games to play (2001 unless set: 667 per difficulty)
//   VELK_SOAK_BASE=n   base seed; game i plays with seed base + i
//   VELK_SOAK_SEED=n   plays only the game with that seed and prints its steps
//
// The game's own draws stay those of its generator; only its clock follows
// the virtual time, from a time of day that the seed picks.

#include "tests/soak/journal.h"
#include "tests/soak/player.h"
#include "tests/soak/rig.h"
#include "tests/soak/rules.h"
#include "toolkit/form.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace soak;

constexpr int kDefaultGames = 2001;
constexpr quint64 kDefaultBase = 1'000'000;

// What a game left behind, for the figures.
struct Outcome {
    int difficulty = 0;
    int steps = 0;
    int boxes = 0;
    qint64 virtualMs = 0;
    bool level2 = false, level3 = false, won = false, lost = false;
    QString ending;
    QString failure;
    QStringList log;
};

// One game: the player acts, the rules watch every window that shows and
// every box that opens, the journal keeps the steps.
class SoakGame {
public:
    // logging keeps the step log; verbose also prints it as it goes.
    SoakGame(quint64 seed, bool logging, bool verbose)
        : journal_(logging, verbose)
        , player_(seed, difficultyOf(seed), journal_)
        , rig_(std::make_unique<Rig>(player_.dayStart()))
        , rules_(difficultyOf(seed), *rig_, journal_)
    {
        journal_.setClock(&rig_->timers);
        player_.meet(*rig_, rules_);
        const auto windows = rig_->game.windows();
        for (int i = 0; i < 9; ++i)
            watch_.watch(windows[i], i + 1);
        watch_.onShow = [this](int form) { shown(form); };
        rig_->process.onEnd = [this] { rules_.gameEnded(); };
        rig_->dialogs.whenBox([this](const fake::Box &box) { return onBox(box); });
    }

    Outcome run(int difficulty)
    {
        Outcome out;
        out.difficulty = difficulty;
        journal_.note([&] { return player_.describe(); });
        journal_.guarded([this] { rig_->game.start(); });
        rules_.between();
        while (!rig_->ended() && journal_.ok()) {
            if (journal_.steps() >= player_.budget() + 20) {
                journal_.fail(QStringLiteral("the game does not end although the player closes its windows"));
                break;
            }
            journal_.nextStep();
            journal_.guarded([this] { journal_.steps() > player_.budget() ? player_.finish() : player_.step(); });
            rules_.between();
        }
        out.steps = journal_.steps();
        out.boxes = static_cast<int>(rig_->dialogs.shown.size());
        out.virtualMs = rig_->timers.now();
        if (journal_.ok())
            rules_.afterEnd();
        out.level2 = rules_.shows(4) > 0;
        out.level3 = rules_.shows(6) > 0;
        out.won = rules_.shows(7) > 0;
        out.lost = rules_.shows(8) > 0;
        out.ending = rules_.ending();
        out.failure = journal_.failure();
        out.log = journal_.takeLog();
        return out;
    }

private:
    void shown(int form)
    {
        player_.shown(form);
        journal_.note([&] { return QStringLiteral("  Form%1 shows").arg(form); });
        rules_.shown(form);
    }

    // Every box comes here, and the next one too.
    QString onBox(const fake::Box &box)
    {
        rig_->dialogs.whenBox([this](const fake::Box &b) { return onBox(b); });
        journal_.note([&] {
            const char16_t *kind[] = {u"message", u"input", u"error"};
            return QStringLiteral("  box %1 '%2'").arg(kind[box.kind], box.text);
        });
        rules_.boxShown(box);
        return player_.underBox(box);
    }

    Journal journal_;
    Player player_;
    ShowWatch watch_; // outlives the windows it watches
    std::unique_ptr<Rig> rig_;
    Rules rules_;
};

quint64 envNumber(const char *name, quint64 fallback, bool *given = nullptr)
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable(name).toULongLong(&ok);
    if (given)
        *given = ok;
    return ok ? value : fallback;
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        fake::quietRaiseWarnings();
        replay_ = false;
        const quint64 only = envNumber("VELK_SOAK_SEED", 0, &replay_);
        base_ = replay_ ? only : envNumber("VELK_SOAK_BASE", kDefaultBase);
        games_ = replay_ ? 1 : envNumber("VELK_SOAK_GAMES", kDefaultGames);
        std::printf("soak: %llu games from base seed %llu%s\n", static_cast<unsigned long long>(games_),
                    static_cast<unsigned long long>(base_), replay_ ? " (replay)" : "");
        total_.start();
    }

    // One row per difficulty: the games whose seed gives it.
    void randomGames_data()
    {
        QTest::addColumn<int>("difficulty");
        for (int d = 0; d < 3; ++d)
            QTest::newRow(kDifficulty[d]) << d;
    }
    void randomGames()
    {
        QFETCH(int, difficulty);
        if (replay_ && difficultyOf(base_) != difficulty)
            QSKIP("the seed plays another difficulty");

        int games = 0, steps = 0, boxes = 0, level2 = 0, level3 = 0, won = 0, lost = 0;
        qint64 virtualMs = 0;
        std::map<QString, int> endings;
        QStringList failures;
        QElapsedTimer clock;
        clock.start();
        for (quint64 seed = base_; seed < base_ + games_; ++seed) {
            if (difficultyOf(seed) != difficulty)
                continue;
            const Outcome o = SoakGame(seed, false, replay_).run(difficulty);
            ++games;
            steps += o.steps;
            boxes += o.boxes;
            virtualMs += o.virtualMs;
            level2 += o.level2;
            level3 += o.level3;
            won += o.won;
            lost += o.lost;
            ++endings[o.ending.isEmpty() ? QStringLiteral("(none)") : o.ending];
            if (o.failure.isEmpty())
                continue;
            failures << QStringLiteral("seed %1: %2").arg(seed).arg(o.failure);
            if (failures.size() <= 3 && !replay_) {
                // The same seed plays the same game: again, with its steps.
                const Outcome again = SoakGame(seed, true, false).run(difficulty);
                std::fprintf(stderr, "\n--- seed %llu, replay with VELK_SOAK_SEED=%llu ---\n%s\n",
                             static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
                             qPrintable(again.log.join(u'\n')));
                if (again.failure != o.failure)
                    failures << QStringLiteral("seed %1 played again: %2").arg(seed).arg(again.failure);
            }
        }
        const qint64 elapsed = clock.elapsed();
        std::printf("soak %-10s %5d games in %5.1f s, %7d steps, %7d boxes, %6.1f virtual hours; level 2 %d, "
                    "level 3 %d, won screen %d, lost screen %d, failed %d\n",
                    kDifficulty[difficulty], games, double(elapsed) / 1000.0, steps, boxes, double(virtualMs) / 3.6e6,
                    level2, level3, won, lost, static_cast<int>(failures.size()));
        for (const auto &[ending, count] : endings)
            std::printf("soak %-10s   %5d  %s\n", kDifficulty[difficulty], count, qPrintable(ending));
        std::fflush(stdout);
        if (!failures.isEmpty())
            QFAIL(qPrintable(failures.join(u'\n')));
    }

    void cleanupTestCase()
    {
        std::printf("soak: %llu games in %.1f s\n", static_cast<unsigned long long>(games_),
                    double(total_.elapsed()) / 1000.0);
    }

private:
    bool replay_ = false;
    quint64 base_ = 0;
    quint64 games_ = 0;
    QElapsedTimer total_;
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
