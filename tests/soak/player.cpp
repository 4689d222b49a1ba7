// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/soak/player.h"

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
#include "tests/support/fixture.h"
#include "toolkit/controls.h"
#include "toolkit/pictures.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <climits>
#include <vector>

namespace soak {
namespace {

constexpr qint64 kDayMs = 86'400'000;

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

// What a text of digits and commas (all the key filter lets through) means.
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

} // namespace

Player::Player(quint64 seed, int difficulty, Journal &journal)
    : seed_(seed), difficulty_(difficulty), journal_(journal), rng_(static_cast<quint32>(seed ^ (seed >> 32)))
{
    dayStart_ = std::uniform_int_distribution<qint64>(0, kDayMs - 1)(rng_);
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

QString Player::describe() const
{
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
}

void Player::meet(Rig &rig, Referee &referee)
{
    rig_ = &rig;
    referee_ = &referee;
    w_ = &rig.forms;
}

void Player::step()
{
    QWidget *window = pickWindow();
    if (!window) {
        wait(uniform(0, 1000));
        return;
    }
    if (window == w_->Form1)
        settingsStep();
    else if (window == w_->Form2)
        levelStep(1);
    else if (window == w_->Form4)
        levelStep(2);
    else if (window == w_->Form6)
        levelStep(3);
    else
        clipStep(window);
}

// Mostly the window in front, sometimes another visible one.
QWidget *Player::pickWindow()
{
    std::array<QWidget *, 9> visible{};
    int count = 0;
    QWidget *front = frontWindow();
    for (tk::Form *form : rig_->game.windows())
        if (form->isVisible())
            visible[count++] = form;
    if (!front || chance(88))
        return front;
    return visible[uniform(0, count - 1)];
}

// The visible window shown last.
QWidget *Player::frontWindow() const
{
    QWidget *front = nullptr;
    qint64 frontShown = -1;
    const auto windows = rig_->game.windows();
    for (int i = 0; i < 9; ++i)
        if (windows[i]->isVisible() && showOrder_[i + 1] > frontShown) {
            front = windows[i];
            frontShown = showOrder_[i + 1];
        }
    return front;
}

void Player::settingsStep()
{
    TForm1 *s = w_->Form1;
    if (cancels_ && chance(30)) {
        switch (uniform(0, 2)) {
        case 0:
            journal_.note([&] { return QStringLiteral("settings: Abbrechen"); });
            s->BitBtn2->click();
            break;
        case 1:
            journal_.note([&] { return QStringLiteral("settings: Escape"); });
            Fixture::press(s, Qt::Key_Escape);
            break;
        default:
            closeWindow(s, QStringLiteral("settings"));
        }
        return;
    }
    const auto choose = [&](int d) {
        journal_.note([&] { return QStringLiteral("settings: click %1").arg(QString::fromUtf8(kDifficulty[d])); });
        act(Intent::choose(d), [&] { Fixture::chooseDifficulty(*w_, d + 1); });
        chosen_ = d;
    };
    const int roll = uniform(0, 99);
    if (roll < 35) {
        choose(uniform(0, 2));
    } else if (roll < 45) {
        journal_.note([&] { return QStringLiteral("settings: click the ghost picture"); });
        QTest::mouseClick(s->Image1, Qt::LeftButton);
    } else if (roll < 55) {
        wait(uniform(0, 3000));
    } else {
        if (chosen_ != difficulty_)
            choose(difficulty_);
        if (chance(50)) {
            journal_.note([&] { return QStringLiteral("settings: OK"); });
            s->BitBtn1->click();
        } else {
            journal_.note([&] { return QStringLiteral("settings: Enter"); });
            Fixture::press(s, Qt::Key_Return);
        }
    }
}

void Player::levelStep(int n)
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
    const Level l = levelOf(*w_, n);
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
            paste(n);
        break;
    case 4: {
        const QString text = l.box->text();
        journal_.note([&] { return QStringLiteral("L%1: Enter on '%2'").arg(n).arg(text); });
        enter(n, text, std::nullopt, text.isEmpty() ? Intent::Expect::Nothing : Intent::Expect::Unknown);
        break;
    }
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
bool Player::think(QWidget *window)
{
    if (thinkMs_ > 0)
        wait(uniform(0, thinkMs_));
    return !rig_->ended() && journal_.ok() && window->isVisible();
}

// Empties the answer box the way the player would: End, then Backspace
// for every character; or at once, as a cut would.
void Player::empty(TZahlbox *box)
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

void Player::typeKeys(int n, const QString &text)
{
    TZahlbox *box = levelOf(*w_, n).box;
    act(Intent::type(n, text), [&] { QTest::keyClicks(box, text); });
}

void Player::answerRight(int n, const Level &l)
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
    journal_.note([&] {
        return QStringLiteral("L%1: right answer '%2' to '%3' (%4)")
            .arg(n)
            .arg(text, l.task->text(), typed ? u"typed" : u"pasted");
    });
    put(n, text, typed);
    enter(n, text, tag, Intent::Expect::Known);
}

void Player::answerWrong(int n, const Level &l)
{
    const int tag = l.task->tag();
    int value = chance(50) ? tag + (chance(50) ? 1 : -1) * uniform(1, 40) : uniform(0, 400);
    if (value == tag || value < 0)
        value = tag + uniform(1, 9);
    const QString text = QString::number(value);
    journal_.note([&] { return QStringLiteral("L%1: wrong answer '%2' to '%3'").arg(n).arg(text, l.task->text()); });
    put(n, text, chance(35));
    enter(n, text, value, Intent::Expect::Known);
}

// Puts a text into the box, keyed in or pasted past the filter.
void Player::put(int n, const QString &text, bool typed)
{
    TZahlbox *box = levelOf(*w_, n).box;
    empty(box);
    if (typed)
        typeKeys(n, text);
    else if (chance(50))
        box->setText(text);
    else
        box->insert(text);
}

void Player::typeMess(int n, const Level &l)
{
    static const char kKeys[] = "0123456789,,-+. ax$";
    QString text;
    for (int i = uniform(1, 7); i > 0; --i)
        text += QChar::fromLatin1(kKeys[uniform(0, static_cast<int>(sizeof kKeys) - 2)]);
    journal_.note([&] { return QStringLiteral("L%1: types '%2'").arg(n).arg(text); });
    empty(l.box);
    typeKeys(n, text);
    if (chance(70)) {
        const QString now = l.box->text();
        enter(n, now, typedValue(now), now.isEmpty() ? Intent::Expect::Nothing : Intent::Expect::Known);
    }
}

void Player::paste(int n)
{
    const Pasted &p = kPasted[uniform(0, static_cast<int>(std::size(kPasted)) - 1)];
    const QString text = QString::fromUtf8(p.text);
    journal_.note([&] { return QStringLiteral("L%1: pastes '%2'").arg(n).arg(text); });
    put(n, text, false);
    enter(n, text, p.value, Intent::Expect::Known);
}

// Releases Enter in the answer box, meaning the text as value.
void Player::enter(int n, const QString &text, std::optional<int> value, Intent::Expect expect)
{
    act(Intent::enter(n, text, value, expect), [&] { Fixture::enter(levelOf(*w_, n).box); });
}

void Player::password(int n)
{
    const QString right = passwordAfter(n);
    const QString other = passwordAfter(3 - n);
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
    journal_.note([&] {
        return QStringLiteral("L%1: password %2")
            .arg(n)
            .arg(answer ? QStringLiteral("'%1'").arg(*answer) : QStringLiteral("box cancelled"));
    });
    password_ = answer ? *answer : QString();
    passwordCancelled_ = !answer;
    act(Intent::password(n, password_, passwordCancelled_), [&] {
        if (n == 1)
            w_->Form2->SpeedButton2->click();
        else
            w_->Form4->BitBtn1->click();
    });
}

void Player::clickSomething(int n)
{
    switch (n) {
    case 1: {
        TForm2 *l = w_->Form2;
        journal_.note([&] { return QStringLiteral("L1: clicks the ghost's place and the gauge"); });
        QTest::mouseClick(l->Image2->isVisible() ? static_cast<QWidget *>(l->Image2) : l, Qt::LeftButton, {},
                          l->Image2->isVisible() ? QPoint() : l->Image2->geometry().center());
        QTest::mouseClick(l->Pun, Qt::LeftButton);
        break;
    }
    case 2:
        journal_.note([&] { return QStringLiteral("L2: clicks the prisoner"); });
        QTest::mouseClick(w_->Form4->Image2, Qt::LeftButton);
        break;
    default:
        journal_.note([&] { return QStringLiteral("L3: clicks the bars"); });
        w_->Form6->Button1->click();
        w_->Form6->Button2->click();
    }
}

void Player::clipStep(QWidget *window)
{
    if (chance(dawdler_ ? 20 : 45)) {
        closeWindow(window, window->objectName());
        return;
    }
    wait(chance(80) ? uniform(0, 2000) : uniform(2000, 120000));
}

// Closes a window by its close box, or a clip window by its eject button.
void Player::closeWindow(QWidget *window, const QString &what)
{
    tk::SpeedButton *eject = window == w_->Form3 ? w_->Form3->SpeedButton1
        : window == w_->Form5                    ? w_->Form5->SpeedButton1
        : window == w_->Form7                    ? w_->Form7->SpeedButton1
        : window == w_->Form8                    ? w_->Form8->SpeedButton1
                                                 : nullptr;
    const bool byButton = eject && chance(50);
    journal_.note(
        [&] { return QStringLiteral("closes %1 by %2").arg(what, byButton ? u"its eject button" : u"its close box"); });
    act(Intent::close(window->objectName()), [&] {
        if (byButton)
            eject->click();
        else
            Fixture::closeBox(window);
    });
}

void Player::finish()
{
    QWidget *front = frontWindow();
    if (!front) {
        journal_.fail(QStringLiteral("no window is visible and the game has not ended"));
        return;
    }
    closeWindow(front, QStringLiteral("%1 to stop").arg(front->objectName()));
}

// Lets virtual time pass; the rules are checked every 10 s.
void Player::wait(qint64 ms)
{
    journal_.note([&] { return QStringLiteral("waits %1 ms").arg(ms); });
    while (ms > 0 && !rig_->ended() && journal_.ok()) {
        const qint64 chunk = std::min<qint64>(ms, 10000);
        rig_->timers.advance(chunk);
        ms -= chunk;
        if (ms > 0)
            referee_->between();
    }
}

// ---- while a box is open -----------------------------------------------------

QString Player::underBox(const fake::Box &box)
{
    struct Depth {
        int &d;
        explicit Depth(int &d) : d(d) { ++d; }
        ~Depth() { --d; }
    } depth(boxDepth_);
    if (boxDepth_ <= 3 && journal_.ok() && chance(boxActions_)) {
        act(Intent::underBox(), [&] {
            for (int i = uniform(1, 2); i > 0 && journal_.ok(); --i) {
                const int roll = uniform(0, 99);
                if (roll < 60)
                    boxWait(uniform(0, 300));
                else if (roll < 90)
                    boxWait(uniform(300, 5000));
                else if (roll < 99)
                    boxWait(uniform(5000, 60000));
                else
                    closeUnderBox();
            }
        });
    }
    if (box.kind != fake::Box::Input)
        return QString();
    return passwordCancelled_ ? box.defaultText : password_;
}

void Player::boxWait(qint64 ms)
{
    journal_.note([&] { return QStringLiteral("  under the box: waits %1 ms").arg(ms); });
    act(Intent::wait(), [&] { rig_->timers.advance(ms); });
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
void Player::closeUnderBox()
{
    std::vector<tk::Form *> candidates;
    for (tk::Form *form : {static_cast<tk::Form *>(w_->Form2), static_cast<tk::Form *>(w_->Form4),
                           static_cast<tk::Form *>(w_->Form6), static_cast<tk::Form *>(w_->Form7)})
        if (form->isVisible())
            candidates.push_back(form);
    if (candidates.empty())
        return;
    tk::Form *form = candidates[uniform(0, static_cast<int>(candidates.size()) - 1)];
    journal_.note([&] { return QStringLiteral("  under the box: closes %1").arg(form->objectName()); });
    act(Intent::close(form->objectName()), [&] { form->Close(); });
}

} // namespace soak
