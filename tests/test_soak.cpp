// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of random games in virtual time. A seeded player chooses a
// difficulty, answers right and wrong, types through the key filter, pastes
// what the filter would drop, gives right and wrong passwords, dawdles,
// clicks pictures and buttons and closes windows at random moments, also
// windows that end the game while a box is open. After every step, every
// box and every 10 s of waiting the game's standing rules are checked; a
// broken rule prints the game's seed and its steps.
//
//   VELK_SOAK_GAMES=n  games to play (2001 unless set: 667 per difficulty)
//   VELK_SOAK_BASE=n   base seed; game i plays with seed base + i
//   VELK_SOAK_SEED=n   plays only the game with that seed and prints its steps
//
// The game's own draws stay those of its generator; only its clock follows
// the virtual time, from a time of day that the seed picks.

#include "app/game.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fakes.h"
#include "tests/support/fixture.h"
#include "toolkit/widgets.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr int kDefaultGames = 2001;
constexpr quint64 kDefaultBase = 1'000'000;

const std::array<int, 3> kRange = {30, 100, 200};
const std::array<const char *, 3> kDifficulty = {"Leicht", "schwer", "Unmöglich"};
// Level 2 is lost when the water is full, this long after the level shows.
constexpr qint64 kWaterTime = 449 * 400 + 457 * 800;
// Level 3 is lost when the rival reaches the treasure, this long after the
// level shows.
const std::array<qint64, 3> kRivalTime = {37 * 4000, 73 * 3000, 121 * 4000};
constexpr int kPlayerGoal = 360; // the player's bar wins once longer
constexpr int kRivalGoal = 362;  // the rival's bar wins at this length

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
};

// Reports each passage of a window from hidden to visible, the moment it
// happens (inside the hand-over that shows it).
class ShowWatch : public QObject {
public:
    std::function<void(int form)> onShow;
    void watch(QWidget *window, int form)
    {
        window->setProperty("soakForm", form);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && onShow)
            onShow(watched->property("soakForm").toInt());
        return false;
    }
};

// Texts pasted into an answer box past the key filter, with the whole number
// each one stands for; none where it is not one.
struct Pasted {
    const char *text;
    std::optional<int> value;
};
const Pasted kPasted[] = {
    {"-5", -5},
    {" 42", 42},
    {"   7", 7},
    {"abc", {}},
    {"zwölf", {}},
    {"99999999999", {}},
    {"2147483648", {}},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"-2147483649", {}},
    {",", {}},
    {"12,5", {}},
    {"$1F", 31},
    {"0x1f", 31},
    {"x1F", 31},
    {"$7FFFFFFF", INT_MAX},
    {"+3", 3},
    {"-0", 0},
    {"007", 7},
    {" ", {}},
    {"1 2", {}},
    {"4 ", {}},
    {"1e3", {}},
    {"$", {}},
    {"-", {}},
    {"0x", {}},
    {"- 5", {}},
    {"٣", {}},
    {"1.5", {}},
    {"", {}},
};

// What a text of digits and commas (all the key filter lets through) gives.
std::optional<int> typedValue(const QString &text)
{
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

QString conversionError(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text);
}

// "a - b =" (two numbers) or "a - b + c =" (three), plain decimal numbers.
bool parseTask(const QString &text, int count, std::array<int, 3> &n)
{
    const QStringList parts = text.split(u' ');
    if (parts.size() != 2 * count || parts.back() != u"=")
        return false;
    for (int i = 0; i < count; ++i) {
        const QString &number = parts[2 * i];
        if (number.isEmpty() || number.size() > 4 || (number.size() > 1 && number[0] == u'0'))
            return false;
        for (QChar c : number)
            if (c < u'0' || c > u'9')
                return false;
        n[i] = number.toInt();
        if (i > 0 && parts[2 * i - 1] != (i == 1 ? u"-" : u"+"))
            return false;
    }
    return true;
}

// The seed decides the difficulty, so that a replay plays the same game.
int difficultyOf(quint64 seed)
{
    return static_cast<int>(seed % 3);
}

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

class SoakGame {
public:
    // logging keeps the step log; verbose also prints it as it goes.
    SoakGame(quint64 seed, bool logging, bool verbose)
        : seed_(seed)
        , difficulty_(difficultyOf(seed))
        , logging_(logging || verbose)
        , verbose_(verbose)
        , rng_(static_cast<quint32>(seed ^ (seed >> 32)))
    {
        rig_ = std::make_unique<Rig>(std::uniform_int_distribution<qint64>(0, kDayMs - 1)(rng_));
        w_ = rig_->game.forms();
        const auto windows = rig_->game.windows();
        for (int i = 0; i < 9; ++i)
            watch_.watch(windows[i], i + 1);
        windows_ = windows;
        watch_.onShow = [this](int form) { shown(form); };
        rig_->process.onEnd = [this] { markEnd(); };
        rig_->dialogs.whenBox([this](const fake::Box &box) { return onBox(box); });

        // The player: how well, how fast and how restless.
        skill_ = std::uniform_real_distribution<double>(0.35, 1.0)(rng_);
        thinkMs_ = std::uniform_int_distribution<int>(0, 2500)(rng_);
        passwords_ = chance(50) ? std::uniform_real_distribution<double>(0.5, 8.0)(rng_) : 0.0;
        dawdler_ = chance(20);
        quitter_ = chance(10);
        boxActions_ = std::uniform_int_distribution<int>(0, 40)(rng_);
        cancels_ = chance(4);
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng_);
        budget_ = kind < 20 ? uniform(1, 60) : kind < 60 ? uniform(60, 500) : uniform(500, 1500);
    }

    Outcome run()
    {
        out_.difficulty = difficulty_;
        note([&] {
            return QStringLiteral("seed %1: %2, skill %3, think %4 ms, passwords %5, dawdler %6, quitter %7, "
                                  "box actions %8%, cancels %9, budget %10")
                .arg(seed_)
                .arg(QString::fromUtf8(kDifficulty[difficulty_]))
                .arg(skill_, 0, 'f', 2)
                .arg(thinkMs_)
                .arg(passwords_, 0, 'f', 1)
                .arg(dawdler_)
                .arg(quitter_)
                .arg(boxActions_)
                .arg(cancels_)
                .arg(budget_);
        });
        guarded([this] { rig_->game.start(); });
        boundary();
        while (!ended() && ok()) {
            if (steps_ >= budget_ + 20) {
                fail(QStringLiteral("the game does not end although the player closes its windows"));
                break;
            }
            ++steps_;
            guarded([this] { steps_ > budget_ ? finish() : step(); });
            boundary();
        }
        out_.steps = steps_;
        out_.boxes = static_cast<int>(rig_->dialogs.shown.size());
        out_.virtualMs = rig_->timers.now();
        if (ok())
            afterEnd();
        out_.level2 = shows_[4] > 0;
        out_.level3 = shows_[6] > 0;
        out_.won = shows_[7] > 0;
        out_.lost = shows_[8] > 0;
        out_.ending = ending_;
        out_.failure = failure_;
        out_.log = std::move(log_);
        return std::move(out_);
    }

private:
    // ---- the player --------------------------------------------------------

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return uniform(0, 99) < percent; }

    void step()
    {
        QWidget *window = pickWindow();
        if (!window) {
            wait(uniform(0, 1000));
            return;
        }
        if (window == w_.Form1)
            settingsStep();
        else if (window == w_.Form2)
            levelStep(1);
        else if (window == w_.Form4)
            levelStep(2);
        else if (window == w_.Form6)
            levelStep(3);
        else
            clipStep(window);
    }

    // Mostly the window in front, sometimes another visible one.
    QWidget *pickWindow()
    {
        std::array<QWidget *, 9> visible{};
        int count = 0;
        QWidget *front = frontWindow();
        for (tk::Form *form : windows_)
            if (form->isVisible())
                visible[count++] = form;
        if (!front || chance(88))
            return front;
        return visible[uniform(0, count - 1)];
    }

    // The visible window shown last.
    QWidget *frontWindow() const
    {
        QWidget *front = nullptr;
        qint64 frontShown = -1;
        for (int i = 0; i < 9; ++i)
            if (windows_[i]->isVisible() && showOrder_[i + 1] > frontShown) {
                front = windows_[i];
                frontShown = showOrder_[i + 1];
            }
        return front;
    }

    void settingsStep()
    {
        TForm1 *s = w_.Form1;
        if (cancels_ && chance(30)) {
            switch (uniform(0, 2)) {
            case 0:
                note([&] { return QStringLiteral("settings: Abbrechen"); });
                s->BitBtn2->click();
                break;
            case 1:
                note([&] { return QStringLiteral("settings: Escape"); });
                pressKey(s, Qt::Key_Escape);
                break;
            default:
                closeWindow(s, QStringLiteral("settings"));
            }
            return;
        }
        QRadioButton *choice[] = {s->RB1, s->RB2, s->RB3};
        const int roll = uniform(0, 99);
        if (roll < 35) {
            const int d = uniform(0, 2);
            note([&] { return QStringLiteral("settings: click %1").arg(QString::fromUtf8(kDifficulty[d])); });
            QTest::mouseClick(choice[d], Qt::LeftButton);
            chosen_ = d;
        } else if (roll < 45) {
            note([&] { return QStringLiteral("settings: click the ghost picture"); });
            QTest::mouseClick(s->Image1, Qt::LeftButton);
        } else if (roll < 55) {
            wait(uniform(0, 3000));
        } else {
            if (chosen_ != difficulty_) {
                note([&] {
                    return QStringLiteral("settings: click %1").arg(QString::fromUtf8(kDifficulty[difficulty_]));
                });
                QTest::mouseClick(choice[difficulty_], Qt::LeftButton);
                chosen_ = difficulty_;
            }
            if (chance(50)) {
                note([&] { return QStringLiteral("settings: OK"); });
                s->BitBtn1->click();
            } else {
                note([&] { return QStringLiteral("settings: Enter"); });
                pressKey(s, Qt::Key_Return);
            }
        }
    }

    // A key as the player's keyboard sends it: to the focused control.
    static void pressKey(QWidget *window, Qt::Key key)
    {
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, key);
    }

    struct Level {
        tk::Form *form;
        TZahlbox *box;
        tk::Label *task;
    };
    Level level(int n) const
    {
        switch (n) {
        case 1:
            return {w_.Form2, w_.Form2->Los2, w_.Form2->Los};
        case 2:
            return {w_.Form4, w_.Form4->Los2, w_.Form4->Los};
        default:
            return {w_.Form6, w_.Form6->Los2, w_.Form6->Los};
        }
    }

    void levelStep(int n)
    {
        // The race wants speed: only a dawdler lingers there.
        const double linger = n == 3 && !dawdler_ ? 0.1 : 1.0;
        const double weights[] = {
            40 * skill_,                  // 0 right answer
            10 * (1.2 - skill_),          // 1 wrong answer
            5,                            // 2 typed mess through the filter
            7,                            // 3 pasted text
            2,                            // 4 Enter as the box stands
            n < 3 ? passwords_ : 0,       // 5 password
            2,                            // 6 click a picture or bar
            7,                            // 7 wait a little
            2 * linger,                   // 8 wait a while
            dawdler_ ? 3 : 0.15 * linger, // 9 wait long
            quitter_ ? 0.8 : 0.08,        // 10 close the level
        };
        std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
        const Level l = level(n);
        switch (pick(rng_)) {
        case 0:
            if (think(l.form))
                answerRight(n, l);
            break;
        case 1:
            if (think(l.form))
                answerWrong(n, l);
            break;
        case 2:
            typeMess(n, l);
            break;
        case 3:
            if (think(l.form))
                paste(n, l);
            break;
        case 4:
            note([&] { return QStringLiteral("L%1: Enter on '%2'").arg(n).arg(l.box->text()); });
            enterAndExpect(
                n, l, l.box->text(), std::nullopt, l.box->text().isEmpty() ? Expect::Nothing : Expect::Unknown);
            break;
        case 5:
            password(n);
            break;
        case 6:
            clickSomething(n);
            break;
        case 7:
            wait(uniform(0, 1000));
            break;
        case 8:
            wait(uniform(1000, 20000));
            break;
        case 9:
            wait(uniform(20000, 300000));
            break;
        default:
            closeWindow(l.form, QStringLiteral("level %1").arg(n));
        }
    }

    // Time to think before an answer; false when the window has gone meanwhile.
    bool think(QWidget *window)
    {
        if (thinkMs_ > 0)
            wait(uniform(0, thinkMs_));
        return !ended() && ok() && window->isVisible();
    }

    // Empties the answer box the way the player would: End, then Backspace
    // for every character; or at once, as a cut would.
    void empty(TZahlbox *box)
    {
        if (box->text().isEmpty())
            return;
        if (chance(20) && box->text().size() < 16) {
            QTest::keyClick(box, Qt::Key_End);
            for (qsizetype i = box->text().size(); i > 0; --i)
                QTest::keyClick(box, Qt::Key_Backspace);
        } else {
            box->clear();
        }
    }

    // Types text key by key; the filter must keep exactly the digits and
    // commas, at the cursor.
    void typeKeys(TZahlbox *box, const QString &text)
    {
        const QString before = box->text();
        const int cursor = box->cursorPosition();
        const bool selection = box->hasSelectedText();
        QTest::keyClicks(box, text);
        if (!box->isEnabled() || selection)
            return;
        QString kept;
        for (QChar c : text)
            if ((c >= u'0' && c <= u'9') || c == u',')
                kept += c;
        expect(box->text() == before.left(cursor) + kept + before.mid(cursor),
            [&] { return QStringLiteral("typing '%1' into '%2' gave '%3'").arg(text, before, box->text()); });
    }

    void answerRight(int n, const Level &l)
    {
        const int tag = l.task->tag();
        QString text = QString::number(tag);
        switch (uniform(0, 9)) {
        case 0:
            text = QStringLiteral("00") + text;
            break;
        case 1:
            text = QStringLiteral(" ") + text;
            break;
        case 2:
            text = QStringLiteral("+") + text;
            break;
        case 3:
            text = QStringLiteral("$") + QString::number(tag, 16).toUpper();
            break;
        case 4:
            text = QStringLiteral("0x") + QString::number(tag, 16);
            break;
        default:
            break;
        }
        const bool typed = typedValue(text).has_value() && chance(35);
        note([&] {
            return QStringLiteral("L%1: right answer '%2' to '%3' (%4)")
                .arg(n)
                .arg(text, l.task->text(), typed ? u"typed" : u"pasted");
        });
        put(l.box, text, typed);
        enterAndExpect(n, l, text, tag, Expect::Known);
    }

    void answerWrong(int n, const Level &l)
    {
        const int tag = l.task->tag();
        int value = chance(50) ? tag + (chance(50) ? 1 : -1) * uniform(1, 40) : uniform(0, 400);
        if (value == tag || value < 0)
            value = tag + uniform(1, 9);
        const QString text = QString::number(value);
        note([&] { return QStringLiteral("L%1: wrong answer '%2' to '%3'").arg(n).arg(text, l.task->text()); });
        put(l.box, text, chance(35));
        enterAndExpect(n, l, text, value, Expect::Known);
    }

    // Puts a text into the box, keyed in or pasted past the filter.
    void put(TZahlbox *box, const QString &text, bool typed)
    {
        empty(box);
        if (typed)
            typeKeys(box, text);
        else if (chance(50))
            box->setText(text);
        else
            box->insert(text);
    }

    void typeMess(int n, const Level &l)
    {
        static const char kKeys[] = "0123456789,,-+. ax$";
        QString text;
        for (int i = uniform(1, 7); i > 0; --i)
            text += QChar::fromLatin1(kKeys[uniform(0, static_cast<int>(sizeof kKeys) - 2)]);
        note([&] { return QStringLiteral("L%1: types '%2'").arg(n).arg(text); });
        empty(l.box);
        typeKeys(l.box, text);
        if (chance(70)) {
            const QString now = l.box->text();
            enterAndExpect(n, l, now, typedValue(now), now.isEmpty() ? Expect::Nothing : Expect::Known);
        }
    }

    void paste(int n, const Level &l)
    {
        const Pasted &p = kPasted[uniform(0, static_cast<int>(std::size(kPasted)) - 1)];
        const QString text = QString::fromUtf8(p.text);
        note([&] { return QStringLiteral("L%1: pastes '%2'").arg(n).arg(text); });
        put(l.box, text, false);
        enterAndExpect(n, l, text, p.value, Expect::Known);
    }

    enum class Expect { Known, Nothing, Unknown };

    // Releases Enter in the answer box and checks the first box it brings:
    // the conversion error, "Richtig" or "Fehler!", or none at all for an
    // empty or disabled box.
    void enterAndExpect(int n, const Level &l, const QString &text, std::optional<int> value, Expect expect_)
    {
        auto &shown = rig_->dialogs.shown;
        const size_t before = shown.size();
        const bool enabled = l.box->isEnabled();
        const QString boxText = l.box->text();
        const int tag = l.task->tag();
        const int points = w_.Form2->Pun->value();
        const int foothold = w_.Form4->Label1->y();
        const int bar = w_.Form6->Button1->height();
        answering_ = l.box;
        Fixture::enter(l.box);
        answering_ = nullptr;
        if (!ok() || expect_ == Expect::Unknown || !enabled)
            return expectNothingIf(!enabled, before, n);
        expect(boxText == text, [&] { return QStringLiteral("the box holds '%1', not '%2'").arg(boxText, text); });
        if (text.isEmpty() || expect_ == Expect::Nothing)
            return expectNothingIf(true, before, n);
        if (!expect(shown.size() > before,
                [&] { return QStringLiteral("Enter on '%1' at level %2 brings no box").arg(text).arg(n); }))
            return;
        const fake::Box &first = shown[before];
        if (!value) {
            expect(first.kind == fake::Box::Error && first.text == conversionError(text), [&] {
                return QStringLiteral("Enter on '%1' brings '%2' instead of the conversion error")
                    .arg(text, first.text);
            });
            if (!ended())
                expect(l.box->text() == text,
                    [&] { return QStringLiteral("after the conversion error the box holds '%1'").arg(l.box->text()); });
            return;
        }
        const bool right = *value == tag;
        expect(first.kind == fake::Box::Message && first.text == (right ? kRichtig : kFehler), [&] {
            return QStringLiteral("Enter on '%1' for the answer %2 brings '%3'").arg(text).arg(tag).arg(first.text);
        });
        if (ended())
            return;
        expect(l.box->text().isEmpty(),
            [&] { return QStringLiteral("after '%1' the box still holds '%2'").arg(first.text, l.box->text()); });
        if (!right)
            return;
        if (n == 1)
            expect(w_.Form2->Pun->value() == points + 1, [&] {
                return QStringLiteral("a right answer moves the gauge from %1 to %2")
                    .arg(points)
                    .arg(w_.Form2->Pun->value());
            });
        else if (n == 2)
            expect(w_.Form4->Label1->y() < foothold, [&] {
                return QStringLiteral("a right answer leaves the foothold at %1 (was %2)")
                    .arg(w_.Form4->Label1->y())
                    .arg(foothold);
            });
        else
            expect(w_.Form6->Button1->height() == bar + barStep(), [&] {
                return QStringLiteral("a right answer grows the bar from %1 to %2")
                    .arg(bar)
                    .arg(w_.Form6->Button1->height());
            });
    }

    void expectNothingIf(bool nothing, size_t before, int n)
    {
        if (nothing)
            expect(rig_->dialogs.shown.size() == before, [&] {
                return QStringLiteral("Enter on an empty or disabled box at level %1 brings '%2'")
                    .arg(n)
                    .arg(rig_->dialogs.shown.size() > before ? rig_->dialogs.shown[before].text : QString());
            });
    }

    int barStep() const { return 361 / (kRange[difficulty_] / 2 + 20); }

    void password(int n)
    {
        const QString right = n == 1 ? kPasswortLevel2 : kPasswortLevel3;
        const QString other = n == 1 ? kPasswortLevel3 : kPasswortLevel2;
        std::optional<QString> answer;
        switch (uniform(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3:
            answer = right;
            break;
        case 4:
            answer = other;
            break;
        case 5:
            answer = right.toUpper();
            break;
        case 6:
            answer = right + QStringLiteral(" ");
            break;
        case 7:
            answer = QStringLiteral("Velk");
            break;
        default:
            break; // Abbrechen
        }
        note([&] {
            return QStringLiteral("L%1: password %2")
                .arg(n)
                .arg(answer ? QStringLiteral("'%1'").arg(*answer) : QStringLiteral("box cancelled"));
        });
        tk::Timer &go = n == 1 ? w_.Form2->Go : w_.Form4->Go;
        const bool goBefore = go.enabled();
        const size_t before = rig_->dialogs.shown.size();
        const int actionsBefore = boxActionCount_;
        password_ = answer ? *answer : QString();
        passwordCancelled_ = !answer;
        expectingPassword_ = true;
        if (n == 1)
            w_.Form2->SpeedButton2->click();
        else
            w_.Form4->BitBtn1->click();
        expectingPassword_ = false;
        if (!ok() || ended())
            return;
        expect(rig_->dialogs.shown.size() > before && rig_->dialogs.shown[before].kind == fake::Box::Input,
            [&] { return QStringLiteral("the password button brings no input box"); });
        // Time that passed inside the box may have moved the hand-over on.
        if (boxActionCount_ == actionsBefore)
            expect(go.enabled() == (goBefore || answer == right), [&] {
                return QStringLiteral("after the password '%1' the hand-over timer is %2")
                    .arg(password_, go.enabled() ? u"on" : u"off");
            });
    }

    void clickSomething(int n)
    {
        switch (n) {
        case 1:
            note([&] { return QStringLiteral("L1: clicks the ghost's place and the gauge"); });
            QTest::mouseClick(w_.Form2->Image2->isVisible() ? static_cast<QWidget *>(w_.Form2->Image2) : w_.Form2,
                Qt::LeftButton, {}, w_.Form2->Image2->isVisible() ? QPoint() : w_.Form2->Image2->geometry().center());
            QTest::mouseClick(w_.Form2->Pun, Qt::LeftButton);
            break;
        case 2:
            note([&] { return QStringLiteral("L2: clicks the prisoner"); });
            QTest::mouseClick(w_.Form4->Image2, Qt::LeftButton);
            break;
        default:
            note([&] { return QStringLiteral("L3: clicks the bars"); });
            w_.Form6->Button1->click();
            w_.Form6->Button2->click();
        }
    }

    void clipStep(QWidget *window)
    {
        if (chance(dawdler_ ? 20 : 45)) {
            closeWindow(window, window->objectName());
            return;
        }
        wait(chance(80) ? uniform(0, 2000) : uniform(2000, 120000));
    }

    // Closes a window by its close box, or a clip window by its eject button.
    void closeWindow(QWidget *window, const QString &what)
    {
        tk::SpeedButton *eject = ejectOf(window);
        const bool byButton = eject && chance(50);
        note([&] {
            return QStringLiteral("closes %1 by %2").arg(what, byButton ? u"its eject button" : u"its close box");
        });
        const QString was = closing_;
        closing_ = window->objectName();
        if (byButton)
            eject->click();
        else
            Fixture::closeBox(window);
        closing_ = was;
    }

    tk::SpeedButton *ejectOf(QWidget *window) const
    {
        if (window == w_.Form3)
            return w_.Form3->SpeedButton1;
        if (window == w_.Form5)
            return w_.Form5->SpeedButton1;
        if (window == w_.Form7)
            return w_.Form7->SpeedButton1;
        if (window == w_.Form8)
            return w_.Form8->SpeedButton1;
        return nullptr;
    }

    // Past the budget the player closes the window in front until the game
    // is over.
    void finish()
    {
        QWidget *front = frontWindow();
        if (!front) {
            fail(QStringLiteral("no window is visible and the game has not ended"));
            return;
        }
        closeWindow(front, QStringLiteral("%1 to stop").arg(front->objectName()));
    }

    // Lets virtual time pass, checking the standing rules every 10 s.
    void wait(qint64 ms)
    {
        note([&] { return QStringLiteral("waits %1 ms").arg(ms); });
        while (ms > 0 && !ended() && ok()) {
            const qint64 chunk = std::min<qint64>(ms, 10000);
            rig_->timers.advance(chunk);
            ms -= chunk;
            if (ms > 0)
                boundary();
        }
    }

    // ---- boxes ---------------------------------------------------------------

    // Every box comes here. The player may let time pass and close windows
    // before answering it; a password box gets the step's planned answer.
    QString onBox(const fake::Box &box)
    {
        rig_->dialogs.whenBox([this](const fake::Box &b) { return onBox(b); });
        note([&] {
            const char16_t *kind[] = {u"message", u"input", u"error"};
            return QStringLiteral("  box %1 '%2'").arg(kind[box.kind], box.text);
        });
        attribute(box);
        check();
        struct Depth {
            int &d;
            explicit Depth(int &d) : d(d) { ++d; }
            ~Depth() { --d; }
        } depth(boxDepth_);
        if (boxDepth_ <= 3 && ok() && chance(boxActions_)) {
            ++boxActionCount_;
            for (int i = uniform(1, 2); i > 0 && ok(); --i) {
                const int roll = uniform(0, 99);
                if (roll < 60)
                    boxWait(uniform(0, 300));
                else if (roll < 90)
                    boxWait(uniform(300, 5000));
                else if (roll < 99)
                    boxWait(uniform(5000, 60000));
                else
                    closeUnderBox();
                check();
            }
        }
        if (box.kind != fake::Box::Input)
            return QString();
        return passwordCancelled_ ? box.defaultText : password_;
    }

    void boxWait(qint64 ms)
    {
        note([&] { return QStringLiteral("  under the box: waits %1 ms").arg(ms); });
        rig_->timers.advance(ms);
    }

    // Closes a window that is visible while a box is open, where that ends
    // the game: a level window or the won window. The boxes are modal, so a
    // real player cannot do this; but the game itself ends the process from
    // inside a box (the water under "Richtig"), and whatever ends it there
    // must stop everything that waits for the box. Cut-scene windows are
    // left alone here: closing one hands over to the next level, which
    // nothing can do under a box.
    //
    // The process end unwinds to the outermost handler through everything
    // in between; Qt's widget code is not built for exceptions, so the window
    // closes on the path its close box takes (tk::Form::closeEvent calls
    // Close) without Qt's event delivery in between.
    void closeUnderBox()
    {
        std::vector<tk::Form *> candidates;
        for (tk::Form *form : {static_cast<tk::Form *>(w_.Form2), static_cast<tk::Form *>(w_.Form4),
                 static_cast<tk::Form *>(w_.Form6), static_cast<tk::Form *>(w_.Form7)})
            if (form->isVisible())
                candidates.push_back(form);
        if (candidates.empty())
            return;
        tk::Form *form = candidates[uniform(0, static_cast<int>(candidates.size()) - 1)];
        note([&] { return QStringLiteral("  under the box: closes %1").arg(form->objectName()); });
        const QString was = closing_;
        closing_ = form->objectName();
        form->Close();
        closing_ = was;
    }

    // Which screen may bring which box, and when.
    void attribute(const fake::Box &box)
    {
        const qint64 now = rig_->timers.now();
        if (box.kind == fake::Box::Input) {
            expect(expectingPassword_, [&] { return QStringLiteral("an input box nobody asked for"); });
            expect(box.caption == kPasswortTitel && box.text == kPasswortFrage && box.defaultText.isEmpty(), [&] {
                return QStringLiteral("a password box '%1' / '%2' / '%3'").arg(box.caption, box.text, box.defaultText);
            });
            expect(!shows_[6], [&] { return QStringLiteral("a password box after level 3 has begun"); });
            return;
        }
        if (box.kind == fake::Box::Error) {
            expect(answering_ && box.text == conversionError(answering_->text()),
                [&] { return QStringLiteral("an error box '%1'").arg(box.text); });
            return;
        }
        if (box.text == kRichtig || box.text == kFehler) {
            expect(answering_ != nullptr, [&] { return QStringLiteral("'%1' without an answer").arg(box.text); });
        } else if (box.text == kNaechsteLevel) {
            if (answering_ == w_.Form2->Los2)
                expect(!shows_[4] && w_.Form2->Pun->value() == kRange[difficulty_] / 2, [&] {
                    return QStringLiteral("level 1 announces the next level at %1 points%2")
                        .arg(w_.Form2->Pun->value())
                        .arg(shows_[4] ? QStringLiteral(" after level 2 has begun") : QString());
                });
            else
                expect(answering_ == w_.Form4->Los2 && !shows_[6] && w_.Form4->Label1->y() < 10, [&] {
                    return QStringLiteral("'Nächste Level' from %1 with the foothold at %2%3")
                        .arg(answering_ ? answering_->window()->objectName() : QStringLiteral("no answer"))
                        .arg(w_.Form4->Label1->y())
                        .arg(shows_[6] ? QStringLiteral(" after level 3 has begun") : QString());
                });
        } else if (box.text == kGewonnen) {
            expect(answering_ == w_.Form6->Los2 && w_.Form6->Button1->height() > kPlayerGoal && !shows_[8],
                [&] { return QStringLiteral("'Gewonnen' with the bar at %1").arg(w_.Form6->Button1->height()); });
        } else if (box.text == kVerloren) {
            const bool water
                = shows_[4] && !shows_[5] && w_.Form4->Timer2.tag() == 0 && now >= shownTime_[4] + kWaterTime;
            const bool rival = shows_[6] && w_.Form6->Button2->height() >= kRivalGoal
                && now >= shownTime_[6] + kRivalTime[difficulty_] && !shows_[7];
            expect(water || rival, [&] {
                return QStringLiteral("'Verloren' at %1 ms with water rows %2 left and the rival's bar at %3")
                    .arg(now)
                    .arg(w_.Form4->Timer2.tag())
                    .arg(w_.Form6->Button2->height());
            });
        } else {
            fail(QStringLiteral("an unknown box '%1'").arg(box.text));
        }
    }

    // ---- the standing rules --------------------------------------------------

    void shown(int form)
    {
        const qint64 now = rig_->timers.now();
        ++shows_[form];
        showOrder_[form] = ++showCounter_;
        shownTime_[form] = now;
        note([&] { return QStringLiteral("  %1 shows").arg(QStringLiteral("Form%1").arg(form)); });
        expect(shows_[form] == 1,
            [&] { return QStringLiteral("Form%1 is shown a %2. time").arg(form).arg(shows_[form]); });
        expect(!ended(), [&] { return QStringLiteral("Form%1 is shown after the game's end").arg(form); });
        switch (form) {
        case 2:
            expect(w_.Form2->Pun->maximum() == kRange[chosen_] / 2, [&] {
                return QStringLiteral("level 1 starts with the goal %1 while the player chose %2")
                    .arg(w_.Form2->Pun->maximum())
                    .arg(QString::fromUtf8(kDifficulty[chosen_]));
            });
            break;
        case 4:
            leaveLevel1();
            break;
        case 6:
            leaveLevel2();
            break;
        case 7:
        case 8:
            expect(!(shows_[7] && shows_[8]),
                [&] { return QStringLiteral("both the won and the lost screen are shown"); });
            decideLevel3();
            break;
        case 9:
            fail(QStringLiteral("the empty Form9 is shown"));
            break;
        default:
            break;
        }
    }

    void leaveLevel1()
    {
        TForm2 *l = w_.Form2;
        expect(!l->Timer1.enabled() && !l->Go.enabled(), [&] {
            return QStringLiteral("level 2 begins with level 1's ghost roll %1 and hand-over %2")
                .arg(l->Timer1.enabled() ? u"on" : u"off", l->Go.enabled() ? u"on" : u"off");
        });
        left1_ = Level1Left{l->Pun->value(), l->Pun->maximum(), l->Los2->text(), l->Los2->isEnabled(),
            !l->Image2->isHidden(), l->Los->text(), l->Los->tag(), l->Timer2.enabled(), ghostLoops()};
    }

    void leaveLevel2()
    {
        TForm4 *l = w_.Form4;
        expect(!l->Timer1.enabled() && !l->Timer2.enabled() && !l->Go.enabled(), [&] {
            return QStringLiteral("level 3 begins with level 2's timers running (water %1/%2, hand-over %3)")
                .arg(l->Timer1.enabled())
                .arg(l->Timer2.enabled())
                .arg(l->Go.enabled());
        });
        left2_ = Level2Left{l->Los->text(), l->Los->tag(), l->Los->geometry(), l->Image2->geometry(),
            l->Label1->geometry(), l->Los2->text(), l->Los2->isEnabled(), l->Timer1.tag(), l->Timer2.tag(),
            l->Image3->oberste(), l->Image4->oberste()};
    }

    void decideLevel3()
    {
        TForm6 *l = w_.Form6;
        expect(!l->Timer1.enabled() && !l->Go.enabled(),
            [&] { return QStringLiteral("the race is over with level 3's timers running"); });
        expect(!l->Los2->isEnabled(),
            [&] { return QStringLiteral("the race is over with level 3's answer box enabled"); });
        decided3_ = Level3Decided{l->Button1->height(), l->Button2->height()};
    }

    // Checked after every step, every 10 s of waiting and in every box.
    void check()
    {
        if (!ok())
            return;
        if (shows_[2] && !ended())
            expect(!w_.Form1->isVisible(),
                [&] { return QStringLiteral("the settings window is visible again after OK"); });
        if (shows_[2])
            checkTask(1, w_.Form2->Los, taskSeen_[0]);
        if (shows_[4])
            checkTask(2, w_.Form4->Los, taskSeen_[1]);
        if (shows_[6])
            checkTask(3, w_.Form6->Los, taskSeen_[2]);
        if (left1_)
            checkLevel1Left();
        if (left2_)
            checkLevel2Left();
        if (decided3_)
            checkLevel3Decided();
    }

    // Each task lies within its level's ranges for the chosen difficulty, and
    // the expected answer is its result.
    void checkTask(int n, const tk::Label *los, std::pair<QString, int> &seen)
    {
        if (seen.first == los->text() && seen.second == los->tag())
            return;
        seen = {los->text(), los->tag()};
        const int a = kRange[difficulty_];
        std::array<int, 3> v{};
        bool good;
        int result;
        if (n == 1) {
            good = parseTask(los->text(), 2, v) && v[0] < a && v[1] < a - 4 && v[1] <= v[0];
            result = v[0] - v[1];
        } else {
            good = parseTask(los->text(), 3, v) && v[0] < a && v[1] < a && v[2] < a / 2;
            result = v[0] - v[1] + v[2];
        }
        good = good && result >= 0 && result == los->tag();
        expect(good, [&] {
            return QStringLiteral("level %1 on %2 sets '%3' with the answer %4")
                .arg(n)
                .arg(QString::fromUtf8(kDifficulty[difficulty_]), los->text())
                .arg(los->tag());
        });
    }

    // How often the ghost's sound has started, counted as the sound log grows.
    qsizetype ghostLoops()
    {
        const QStringList &log = rig_->sound.log;
        for (; soundSeen_ < log.size(); ++soundSeen_)
            if (log[soundSeen_] == QStringLiteral("loop ") + kGespenstSound)
                ++ghostLoops_;
        return ghostLoops_;
    }

    // Once level 2 has begun, level 1 stands still. Only its task timer
    // (Timer2), once started by the ghost, goes on for the rest of the game:
    // it may change the task and send the ghost away, nothing else.
    void checkLevel1Left()
    {
        const TForm2 *l = w_.Form2;
        const Level1Left &s = *left1_;
        const bool taskTimer = s.ghostTimer;
        bool same = !l->isVisible() && !l->Timer1.enabled() && !l->Go.enabled() && l->Timer2.enabled() == s.ghostTimer
            && l->Pun->value() == s.points && l->Pun->maximum() == s.goal && l->Los2->text() == s.answer
            && l->Los2->isEnabled() == s.answerEnabled && (l->Image2->isHidden() || s.ghost)
            && ghostLoops() == s.ghostSounds;
        if (!taskTimer)
            same = same && l->Los->text() == s.task && l->Los->tag() == s.tag && !l->Image2->isHidden() == s.ghost;
        expect(same, [&] {
            return QStringLiteral("level 1 changed after level 2 began: visible %1, timers %2/%3/%4, points %5/%6, "
                                  "box '%7' %8, ghost %9, task '%10'")
                .arg(l->isVisible())
                .arg(l->Timer1.enabled())
                .arg(l->Timer2.enabled())
                .arg(l->Go.enabled())
                .arg(l->Pun->value())
                .arg(l->Pun->maximum())
                .arg(l->Los2->text())
                .arg(l->Los2->isEnabled())
                .arg(!l->Image2->isHidden())
                .arg(l->Los->text());
        });
    }

    void checkLevel2Left()
    {
        const TForm4 *l = w_.Form4;
        const Level2Left &s = *left2_;
        const bool same = !l->isVisible() && !l->Timer1.enabled() && !l->Timer2.enabled() && !l->Go.enabled()
            && l->Los->text() == s.task && l->Los->tag() == s.tag && l->Los->geometry() == s.taskPlace
            && l->Image2->geometry() == s.prisoner && l->Label1->geometry() == s.foothold && l->Los2->text() == s.answer
            && l->Los2->isEnabled() == s.answerEnabled && l->Timer1.tag() == s.rows1 && l->Timer2.tag() == s.rows2
            && l->Image3->oberste() == s.water3 && l->Image4->oberste() == s.water4;
        expect(same, [&] {
            return QStringLiteral("level 2 changed after level 3 began: visible %1, timers %2/%3/%4, task '%5', "
                                  "foothold %6, box '%7' %8, rows %9/%10")
                .arg(l->isVisible())
                .arg(l->Timer1.enabled())
                .arg(l->Timer2.enabled())
                .arg(l->Go.enabled())
                .arg(l->Los->text())
                .arg(l->Label1->y())
                .arg(l->Los2->text())
                .arg(l->Los2->isEnabled())
                .arg(l->Timer1.tag())
                .arg(l->Timer2.tag());
        });
    }

    // A decided race stays decided: no bar grows, no timer runs, no answer
    // is taken.
    void checkLevel3Decided()
    {
        const TForm6 *l = w_.Form6;
        expect(!l->Timer1.enabled() && !l->Go.enabled() && !l->Los2->isEnabled()
                && l->Button1->height() == decided3_->player && l->Button2->height() == decided3_->rival,
            [&] {
                return QStringLiteral("level 3 changed after the race was over: timers %1/%2, box %3, bars %4/%5")
                    .arg(l->Timer1.enabled())
                    .arg(l->Go.enabled())
                    .arg(l->Los2->isEnabled())
                    .arg(l->Button1->height())
                    .arg(l->Button2->height());
            });
    }

    // Between steps, with no box open: besides the rules above, a game that
    // runs shows a window, and the levels with a clock are decided in time.
    void boundary()
    {
        check();
        if (!ok())
            return;
        const qint64 now = rig_->timers.now();
        if (ended()) {
            const auto &p = rig_->process;
            expect(p.terminated != p.ended, [&] { return QStringLiteral("the process both terminated and ended"); });
            expect(!p.ended || rig_->dispatcher.halted(),
                [&] { return QStringLiteral("the process end did not reach the dispatcher"); });
            expect(!p.terminated || !shows_[2], [&] { return QStringLiteral("the application terminated after OK"); });
            expect(atEnd_ == endMark(),
                [&] { return QStringLiteral("something happened after the end: %1 -> %2").arg(atEnd_, endMark()); });
            return;
        }
        const auto windows = rig_->game.windows();
        expect(std::any_of(windows.begin(), windows.end(), [](tk::Form *f) { return f->isVisible(); }),
            [&] { return QStringLiteral("no window is visible while the game runs"); });
        if (shows_[4] && !shows_[5] && !w_.Form4->Go.enabled())
            expect(now < shownTime_[4] + kWaterTime,
                [&] { return QStringLiteral("level 2 undecided %1 ms after it began").arg(now - shownTime_[4]); });
        if (shows_[6] && !shows_[7] && !shows_[8] && !w_.Form6->Go.enabled())
            expect(now < shownTime_[6] + kRivalTime[difficulty_],
                [&] { return QStringLiteral("level 3 undecided %1 ms after it began").arg(now - shownTime_[6]); });
    }

    // What the world looks like: boxes, clips, sounds and visible windows.
    QString endMark() const
    {
        QString visible;
        for (tk::Form *form : rig_->game.windows())
            if (form->isVisible())
                visible += form->objectName() + u' ';
        return QStringLiteral("boxes %1, media %2, sound %3, visible %4")
            .arg(rig_->dialogs.shown.size())
            .arg(rig_->media.log.size())
            .arg(rig_->sound.log.size())
            .arg(visible);
    }

    void markEnd()
    {
        atEnd_ = endMark();
        if (rig_->process.terminated)
            ending_ = QStringLiteral("settings cancelled");
        else if (!closing_.isEmpty())
            ending_ = QStringLiteral("%1 closed").arg(closing_);
        else if (!rig_->dialogs.shown.empty() && rig_->dialogs.shown.back().text == kVerloren
            && w_.Form4->Timer2.tag() == 0)
            ending_ = QStringLiteral("level 2 drowned");
        else
            ending_ = QStringLiteral("ended by %1")
                          .arg(rig_->dialogs.shown.empty() ? QString() : rig_->dialogs.shown.back().text);
        if (ending_ == u"Form6 closed" && shows_[8])
            ending_ = QStringLiteral("Form6 closed after the loss");
        else if (ending_ == u"Form6 closed" && shows_[7])
            ending_ = QStringLiteral("Form6 closed after the win");
        note([&] { return QStringLiteral("  the game ends: %1").arg(ending_); });
    }

    // After the end nothing happens any more, however long one waits.
    void afterEnd()
    {
        if (!ended())
            return;
        rig_->timers.advance(3'600'000);
        expect(atEnd_ == endMark(),
            [&] { return QStringLiteral("an hour after the end: %1 -> %2").arg(atEnd_, endMark()); });
    }

    // ---- bookkeeping -------------------------------------------------------

    bool ended() const { return rig_->process.ended || rig_->process.terminated || rig_->dispatcher.halted(); }
    bool ok() const { return failure_.isEmpty(); }

    // The message is made only when the check fails: checks run thousands
    // of times per game, also in the sanitizers' slow builds.
    template <typename Message> bool expect(bool condition, Message &&what)
    {
        if (!condition)
            fail(what());
        return condition;
    }
    void fail(const QString &what)
    {
        if (!ok())
            return;
        failure_ = QStringLiteral("step %1 at %2 ms: %3").arg(steps_).arg(rig_->timers.now()).arg(what);
        note([&] { return QStringLiteral("  FAILED: ") + what; });
    }

    // The step log is kept only when asked for: a failing game is played
    // again from its seed to tell its steps.
    template <typename Text> void note(Text &&what)
    {
        if (!logging_)
            return;
        log_ << QStringLiteral("%1 %2 ms  %3").arg(steps_, 4).arg(rig_ ? rig_->timers.now() : 0, 9).arg(what());
        if (verbose_)
            std::fprintf(stderr, "%s\n", qPrintable(log_.back()));
    }

    // Runs a step; anything that gets past the dispatcher is a failure.
    template <typename F> void guarded(F &&action)
    {
        try {
            action();
        } catch (const tk::Halt &) {
            fail(QStringLiteral("a process end got past the dispatcher"));
        } catch (const std::exception &e) {
            fail(QStringLiteral("an exception got past the dispatcher: %1").arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            fail(QStringLiteral("an unknown exception got past the dispatcher"));
        }
    }

    quint64 seed_;
    int difficulty_;
    bool logging_;
    bool verbose_;
    std::mt19937 rng_;
    ShowWatch watch_; // outlives the windows it watches
    std::unique_ptr<Rig> rig_;
    Forms w_;
    std::array<tk::Form *, 9> windows_{};

    double skill_ = 1;
    int thinkMs_ = 0;
    double passwords_ = 0;
    bool dawdler_ = false;
    bool quitter_ = false;
    int boxActions_ = 0;
    bool cancels_ = false;
    int budget_ = 0;

    int chosen_ = 1; // "schwer" is selected at start
    int steps_ = 0;
    int boxDepth_ = 0;
    int boxActionCount_ = 0;
    TZahlbox *answering_ = nullptr;
    bool expectingPassword_ = false;
    QString password_;
    bool passwordCancelled_ = false;
    QString closing_;

    std::array<int, 10> shows_{};
    std::array<qint64, 10> showOrder_{};
    std::array<qint64, 10> shownTime_{};
    qint64 showCounter_ = 0;
    std::array<std::pair<QString, int>, 3> taskSeen_{};
    std::optional<Level1Left> left1_;
    qsizetype soundSeen_ = 0;
    qsizetype ghostLoops_ = 0;
    std::optional<Level2Left> left2_;
    std::optional<Level3Decided> decided3_;

    QString atEnd_;
    QString ending_;
    QString failure_;
    QStringList log_;
    Outcome out_;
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
            const Outcome o = SoakGame(seed, false, replay_).run();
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
                const Outcome again = SoakGame(seed, true, false).run();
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
            kDifficulty[difficulty], games, elapsed / 1000.0, steps, boxes, virtualMs / 3.6e6, level2, level3, won,
            lost, static_cast<int>(failures.size()));
        for (const auto &[ending, count] : endings)
            std::printf("soak %-10s   %5d  %s\n", kDifficulty[difficulty], count, qPrintable(ending));
        std::fflush(stdout);
        if (!failures.isEmpty())
            QFAIL(qPrintable(failures.join(u'\n')));
    }

    void cleanupTestCase()
    {
        std::printf("soak: %llu games in %.1f s\n", static_cast<unsigned long long>(games_), total_.elapsed() / 1000.0);
    }

private:
    bool replay_ = false;
    quint64 base_ = 0;
    quint64 games_ = 0;
    QElapsedTimer total_;
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
