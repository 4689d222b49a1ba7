// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/soak/rules.h"

#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "toolkit/controls.h"
#include "toolkit/pictures.h"

#include <algorithm>

namespace soak {
namespace {

// ---- the numbers of each difficulty: "Leicht", "schwer", "Unmöglich" ----

// Level 1: a - b with b not above a.
struct Level1Numbers {
    int firstMax, secondMax, answerMax;
    int goal;   // right answers to the next level, the gauge's maximum
    // Of the three difficulties only "Leicht" has no ghost, and checkGhost acts on that one alone.
    bool ghost; // whether the ghost may appear
};
constexpr std::array<Level1Numbers, 3> kLevel1 = {{
    {29, 25, 29, 15, false},
    {99, 95, 99, 50, true},
    {199, 195, 199, 100, true},
}};

// Levels 2 and 3: a - b + c, never below 0.
struct SumNumbers {
    // The largest result is reached with b = 0, so answerMax is abMax + cMax, for instance 99 + 49
    // = 148 on "schwer".
    int abMax, cMax, answerMax;
};
constexpr std::array<SumNumbers, 3> kSums = {{
    {29, 14, 43},
    {99, 49, 148},
    {199, 99, 298},
}};

// Level 2's climb step and the right answers to its goal, by the window's
// outer height when the level is shown.
struct ClimbBand {
    // A band covers both of its end heights. Step and answers belong together: in the middle band
    // 13 x 32 = 416, 6 x 70 = 420 and 4 x 104 = 416 pixels of climb. Whoever changes a step must
    // work out the answers again.
    int fromHeight, toHeight;
    std::array<int, 3> step;
    std::array<int, 3> answers;
};
constexpr std::array<ClimbBand, 3> kClimb = {{
    {455, 479, {13, 6, 3}, {32, 70, 139}},
    {480, 489, {13, 6, 4}, {32, 70, 104}},
    {490, 524, {14, 7, 4}, {30, 60, 104}},
}};
// Level 2 reads its outer height before its window is framed: the client
// height 454 with the desktop layer's caption (23) and frame (2 x 4).
constexpr int kLevel2OuterHeight = 485;
constexpr const ClimbBand &kLevel2Climb = kClimb[1];
// Ties the chosen band to the outer height: 485 lies within 480 to 489. If either is changed
// alone, the build stops here instead of the soak judging level 2 by the wrong step.
static_assert(kLevel2Climb.fromHeight <= kLevel2OuterHeight && kLevel2OuterHeight <= kLevel2Climb.toHeight);
// Level 2 is won once the foothold's top is above this row.
constexpr int kFootholdGoal = 10;
// Level 2 is lost when the water is full, this long after the level shows:
// 179.6 s in the left column, then 365.6 s across the shaft.
constexpr qint64 kWaterMs = 545'200;

// Level 3: both bars grow by the same step, the player's with each right
// answer and the rival's with each tick; both win at the same length.
struct RaceNumbers {
    // The numbers of a row depend on each other: step x answersToWin = winningBar and
    // rivalIntervalMs x answersToWin = rivalWinsMs. On "schwer" that is 5 x 73 = 365 and 3000 x 73
    // = 219'000. A change to one number needs the others to follow.
    int step;
    int answersToWin;
    int winningBar;
    int rivalIntervalMs;
    qint64 rivalWinsMs; // after the level shows
};
constexpr std::array<RaceNumbers, 3> kRace = {{
    {10, 37, 370, 4000, 148'000},
    {5, 73, 365, 3000, 219'000},
    {3, 121, 363, 4000, 484'000},
}};

// Error boxes are compared with this as a whole, so the quotes, the full stop and the player's
// text must match to the character.
QString conversionError(const QString &text)
{
    return QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text);
}

// "a - b =" (two numbers) or "a - b + c =" (three), plain decimal numbers.
bool parseTask(const QString &text, int count, std::array<int, 3> &n)
{
    // "12 - 5 =" splits into four parts and a task with three numbers into six: numbers at the
    // even places, signs at the odd ones, "=" last. A doubled space yields an empty part and so
    // the wrong count.
    const QStringList parts = text.split(u' ');
    if (parts.size() != 2 * count || parts.back() != u"=")
        return false;
    for (int i = 0; i < count; ++i) {
        const QString &number = parts[2 * i];
        // A lone "0" passes, "07" does not. At most four digits are let through, so toInt below
        // cannot overflow, and a minus sign in front of a number fails the digit test. When the
        // result is false, n may be partly filled.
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

} // namespace

// difficulty_ selects the row by which play is judged. What the player picks in the settings is
// kept apart in chosen_, and shown compares level 1's goal with that.
Rules::Rules(int difficulty, Rig &rig, Journal &journal)
    : difficulty_(difficulty), rig_(rig), journal_(journal), w_(rig.forms)
{}

// ---- the player's actions --------------------------------------------------

const Intent *Rules::acting(Intent::Kind kind) const
{
    // Actions nest, since the player can wait and close windows while a box is open, so the search
    // runs from the innermost outwards. The pointer leads into acting_ and is good only until the
    // next push or pop there.
    for (auto it = acting_.rbegin(); it != acting_.rend(); ++it)
        if (it->intent.kind == kind)
            return &it->intent;
    return nullptr;
}

// The answer check the player has set off, if a box comes from one.
const Intent *Rules::answering() const
{
    // Waits, closes and UnderBox entries are passed over, so an Enter is still found while the
    // player dawdles under its box. A Password met first ends the search: a box that comes then
    // belongs to the password button, not to an answer further out.
    for (auto it = acting_.rbegin(); it != acting_.rend(); ++it)
        if (it->intent.kind == Intent::Enter)
            return &it->intent;
        else if (it->intent.kind == Intent::Password)
            return nullptr;
    return nullptr;
}

TZahlbox *Rules::answerBox() const
{
    // Null when no answer is under way. boxShown compares the result with each level's Los2 to
    // tell which level a box comes from.
    const Intent *enter = answering();
    return enter ? levelOf(w_, enter->level).box : nullptr;
}

void Rules::intend(const Intent &intent)
{
    // The state is taken before the action runs, because the action itself overwrites much of it:
    // a right answer brings a new task with another tag, and the box is emptied. done hands this
    // snapshot to the judging method.
    Before b;
    if (intent.kind == Intent::Type || intent.kind == Intent::Enter) {
        const Level l = levelOf(w_, intent.level);
        // The number of boxes so far is also the index of the first box that the action will
        // bring.
        b.boxes = rig_.dialogs.shown.size();
        b.enabled = l.box->isEnabled();
        b.text = l.box->text();
        b.cursor = l.box->cursorPosition();
        b.selection = l.box->hasSelectedText();
        b.tag = l.task->tag();
        // All three progress values are taken whatever the level, and entered reads only the one
        // that belongs to its level.
        b.points = w_.Form2->Pun->value();
        b.foothold = w_.Form4->Label1->y();
        b.bar = w_.Form6->Button1->height();
    } else if (intent.kind == Intent::Password) {
        b.boxes = rig_.dialogs.shown.size();
        b.go = (intent.level == 1 ? w_.Form2->Go : w_.Form4->Go).enabled();
        b.underBox = underBox_;
    } else if (intent.kind == Intent::Choose) {
        chosen_ = intent.level;
    } else if (intent.kind == Intent::UnderBox) {
        // This only counts up and is no depth. passwordGiven compares it with its snapshot to
        // learn whether the player did anything under the box in the meantime.
        ++underBox_;
    }
    // Kinds without a branch above, such as Close and Wait, carry a default snapshot, which done
    // does not read.
    acting_.push_back({intent, b});
}

void Rules::done(const Intent &intent)
{
    // A process end unwinds to the outermost handler, past the ends of the
    // actions in between: those are over without a word.
    while (!acting_.empty() && acting_.back().intent.kind != intent.kind)
        acting_.pop_back();
    if (!journal_.expect(!acting_.empty(),
                         [&] { return QStringLiteral("the player ends an action it has not begun"); }))
        return;
    // Moved out before the pop, since a reference would dangle. The action is off the stack while
    // it is judged, so acting and answering then see just the actions around it.
    const Acting a = std::move(acting_.back());
    acting_.pop_back();
    switch (intent.kind) {
    case Intent::Type:
        typed(intent, a.before);
        break;
    case Intent::Enter:
        entered(intent, a.before);
        break;
    case Intent::Password:
        passwordGiven(intent, a.before);
        break;
    // A close under a box happens in the middle of another action, so the standing rules are
    // checked at once and not left to the end of the step. The enclosing UnderBox is still on the
    // stack at this point.
    case Intent::Close:
        if (acting(Intent::UnderBox))
            check();
        break;
    case Intent::Wait:
        check();
        break;
    default:
        break;
    }
}

// The key filter keeps exactly the digits and commas, at the cursor.
void Rules::typed(const Intent &intent, const Before &before)
{
    const TZahlbox *box = levelOf(w_, intent.level).box;
    // Typing over a selection replaces it, and the splice below does not model that. A disabled
    // box is not judged either.
    if (!box->isEnabled() || before.selection)
        return;
    QString kept;
    for (QChar c : intent.text)
        if ((c >= u'0' && c <= u'9') || c == u',')
            kept += c;
    // With "12" in the box, the cursor after the 1 and "a3," typed, the filter keeps "3," and the
    // box must hold "13,2".
    journal_.expect(box->text() == before.text.left(before.cursor) + kept + before.text.mid(before.cursor), [&] {
        return QStringLiteral("typing '%1' into '%2' gave '%3'").arg(intent.text, before.text, box->text());
    });
}

// The first box that a released Enter brings: the conversion error,
// "Richtig" or "Fehler!", or none at all for an empty or disabled box; and
// what a right answer moves.
void Rules::entered(const Intent &intent, const Before &before)
{
    const int n = intent.level;
    const Level l = levelOf(w_, n);
    const auto &shown = rig_.dialogs.shown;
    const QString &text = intent.text;
    // A box that was disabled must bring no dialog, whatever the player expected. With an enabled
    // box, an Unknown expectation passes unjudged, because expectNothingIf does nothing when its
    // condition is false.
    if (!journal_.ok() || intent.expect == Intent::Expect::Unknown || !before.enabled)
        return expectNothingIf(!before.enabled, before.boxes, n);
    journal_.expect(before.text == text,
                    [&] { return QStringLiteral("the box holds '%1', not '%2'").arg(before.text, text); });
    if (text.isEmpty() || intent.expect == Intent::Expect::Nothing)
        return expectNothingIf(true, before.boxes, n);
    // Must come before the indexing below, which would run past the end if Enter brought no box.
    if (!journal_.expect(shown.size() > before.boxes,
                         [&] { return QStringLiteral("Enter on '%1' at level %2 brings no box").arg(text).arg(n); }))
        return;
    // Only the first new box answers the input. Others, such as the announcement of the next
    // level, may follow it in the same action.
    const fake::Box &first = shown[before.boxes];
    // No value means that the text is no integer. The text must then stay in the box, unlike after
    // a right or wrong answer, which empties it.
    if (!intent.value) {
        journal_.expect(first.kind == fake::Box::Error && first.text == conversionError(text), [&] {
            return QStringLiteral("Enter on '%1' brings '%2' instead of the conversion error").arg(text, first.text);
        });
        // A process end can unwind the game's handler before it is through with the box, so its
        // content is judged only while the game runs.
        if (!rig_.ended())
            journal_.expect(l.box->text() == text, [&] {
                return QStringLiteral("after the conversion error the box holds '%1'").arg(l.box->text());
            });
        return;
    }
    // Compared with the tag from before the action, since a new task may stand there by now. For
    // "12 - 5 =" the tag is 7: entering 7 must bring "Richtig", entering 8 "Fehler!".
    const bool right = *intent.value == before.tag;
    journal_.expect(first.kind == fake::Box::Message && first.text == (right ? kRichtig : kFehler), [&] {
        return QStringLiteral("Enter on '%1' for the answer %2 brings '%3'").arg(text).arg(before.tag).arg(first.text);
    });
    if (rig_.ended())
        return;
    journal_.expect(l.box->text().isEmpty(), [&] {
        return QStringLiteral("after '%1' the box still holds '%2'").arg(first.text, l.box->text());
    });
    if (!right)
        return;
    // Progress is measured against the snapshot, one right answer at a time: the gauge gains 1,
    // the foothold rises, so its y shrinks, and the bar grows in height. On "schwer" a foothold at
    // 100 must come to 94 and a bar of 50 to 55.
    if (n == 1)
        journal_.expect(w_.Form2->Pun->value() == before.points + 1, [&] {
            return QStringLiteral("a right answer moves the gauge from %1 to %2")
                .arg(before.points)
                .arg(w_.Form2->Pun->value());
        });
    else if (n == 2)
        journal_.expect(w_.Form4->Label1->y() == before.foothold - climbStep(), [&] {
            return QStringLiteral("a right answer moves the foothold from %1 to %2, not by %3")
                .arg(before.foothold)
                .arg(w_.Form4->Label1->y())
                .arg(climbStep());
        });
    else
        journal_.expect(w_.Form6->Button1->height() == before.bar + kRace[difficulty_].step, [&] {
            return QStringLiteral("a right answer grows the bar from %1 to %2, not by %3")
                .arg(before.bar)
                .arg(w_.Form6->Button1->height())
                .arg(kRace[difficulty_].step);
        });
}

void Rules::expectNothingIf(bool nothing, size_t before, int n)
{
    // The condition is a parameter so that entered can return through this call in either case.
    // The text of the offending box is looked up only if there is one.
    if (nothing)
        journal_.expect(rig_.dialogs.shown.size() == before, [&] {
            return QStringLiteral("Enter on an empty or disabled box at level %1 brings '%2'")
                .arg(n)
                .arg(rig_.dialogs.shown.size() > before ? rig_.dialogs.shown[before].text : QString());
        });
}

int Rules::climbStep() const
{
    // Fixed for the whole level, as the band does not change after the window is shown: 13, 6 or 4
    // pixels.
    return kLevel2Climb.step[difficulty_];
}

// The password button brings the input box; the right password, and only
// that, starts the hand-over.
void Rules::passwordGiven(const Intent &intent, const Before &before)
{
    // After the end of the game neither the box nor the timer is judged.
    if (!journal_.ok() || rig_.ended())
        return;
    const int n = intent.level;
    const auto &shown = rig_.dialogs.shown;
    journal_.expect(shown.size() > before.boxes && shown[before.boxes].kind == fake::Box::Input,
                    [&] { return QStringLiteral("the password button brings no input box"); });
    // Time that passed inside the box may have moved the hand-over on.
    if (underBox_ != before.underBox)
        return;
    // Only levels 1 and 2 have a password, so every n other than 1 means Form4 below.
    const QString right = passwordAfter(n);
    const bool go = (n == 1 ? w_.Form2->Go : w_.Form4->Go).enabled();
    // A hand-over that was already on stays on, even after a wrong password. From off, it may go
    // on only with the right text and without cancelling; a right text that was cancelled counts
    // as none.
    journal_.expect(go == (before.go || (!intent.cancel && intent.text == right)), [&] {
        return QStringLiteral("after the password '%1' the hand-over timer is %2")
            .arg(intent.cancel ? QString() : intent.text, go ? u"on" : u"off");
    });
}

// ---- boxes -------------------------------------------------------------------

void Rules::boxShown(const fake::Box &box)
{
    const qint64 now = rig_.timers.now();
    const Intent *enter = answering();
    TZahlbox *answer = answerBox();
    if (box.kind == fake::Box::Input) {
        journal_.expect(acting(Intent::Password) != nullptr,
                        [&] { return QStringLiteral("an input box nobody asked for"); });
        journal_.expect(box.caption == kPasswortTitel && box.text == kPasswortFrage && box.defaultText.isEmpty(), [&] {
            return QStringLiteral("a password box '%1' / '%2' / '%3'").arg(box.caption, box.text, box.defaultText);
        });
        // The password buttons belong to levels 1 and 2, and both are over once Form6 has been
        // shown.
        journal_.expect(!shows_[6], [&] { return QStringLiteral("a password box after level 3 has begun"); });
    } else if (box.kind == fake::Box::Error) {
        // The error must quote what the answer box holds at this moment. An error box with no
        // answer under way fails as well, because answer is then null.
        journal_.expect(answer && box.text == conversionError(answer->text()),
                        [&] { return QStringLiteral("an error box '%1'").arg(box.text); });
    } else if (box.text == kRichtig || box.text == kFehler) {
        // The test for an answer also guards the use of enter->level. Right answers are counted as
        // their box opens, so the count already includes the last one when "Nächste Level" or
        // "Gewonnen" follows.
        if (journal_.expect(enter != nullptr, [&] { return QStringLiteral("'%1' without an answer").arg(box.text); })
            && box.text == kRichtig)
            ++rightAnswers_[enter->level];
    } else if (box.text == kNaechsteLevel) {
        // Levels 1 and 2 announce the next level with the same text, so the box that was answered
        // tells them apart. Anything but level 1's box, null included, must pass the test for
        // level 2.
        if (answer == w_.Form2->Los2) {
            // The gauge and the rules' own count must both stand at the goal, for instance 50 on
            // "schwer". A gauge that moved without a right answer would show here.
            const int goal = kLevel1[difficulty_].goal;
            journal_.expect(!shows_[4] && w_.Form2->Pun->value() == goal && rightAnswers_[1] == goal, [&] {
                return QStringLiteral("level 1 announces the next level at %1 points after %2 right answers%3")
                    .arg(w_.Form2->Pun->value())
                    .arg(rightAnswers_[1])
                    .arg(shows_[4] ? QStringLiteral(" after level 2 has begun") : QString());
            });
        } else {
            const int answers = kLevel2Climb.answers[difficulty_];
            journal_.expect(answer == w_.Form4->Los2 && !shows_[6] && w_.Form4->Label1->y() < kFootholdGoal
                                && rightAnswers_[2] == answers,
                            [&] {
                                return QStringLiteral(
                                           "'Nächste Level' from %1 with the foothold at %2 after %3 right answers%4")
                                    .arg(answer ? answer->window()->objectName() : QStringLiteral("no answer"))
                                    .arg(w_.Form4->Label1->y())
                                    .arg(rightAnswers_[2])
                                    .arg(shows_[6] ? QStringLiteral(" after level 3 has begun") : QString());
                            });
        }
    } else if (box.text == kGewonnen) {
        // The length of the bar and the count of answers are checked separately: on "Leicht" 37
        // answers of 10 must make exactly 370.
        const RaceNumbers &race = kRace[difficulty_];
        journal_.expect(answer == w_.Form6->Los2 && w_.Form6->Button1->height() == race.winningBar
                            && rightAnswers_[3] == race.answersToWin && !shows_[8],
                        [&] {
                            return QStringLiteral("'Gewonnen' with the bar at %1 after %2 right answers")
                                .arg(w_.Form6->Button1->height())
                                .arg(rightAnswers_[3]);
                        });
    } else if (box.text == kVerloren) {
        const RaceNumbers &race = kRace[difficulty_];
        // Two defeats share one text: the water in level 2 and the rival in level 3. Either must
        // come at its exact millisecond, which can be demanded because the clock is virtual. On
        // "schwer" the rival wins 219'000 ms after Form6 was shown, neither a tick sooner nor
        // later.
        const bool water = shows_[4] && !shows_[5] && w_.Form4->Timer2.tag() == 0 && now == shownTime_[4] + kWaterMs;
        const bool rival = shows_[6] && w_.Form6->Button2->height() == race.winningBar
            && now == shownTime_[6] + race.rivalWinsMs && !shows_[7];
        journal_.expect(water || rival, [&] {
            return QStringLiteral("'Verloren' at %1 ms with water rows %2 left and the rival's bar at %3")
                .arg(now)
                .arg(w_.Form4->Timer2.tag())
                .arg(w_.Form6->Button2->height());
        });
    } else {
        journal_.fail(QStringLiteral("an unknown box '%1'").arg(box.text));
    }
    // The standing rules must also hold while a box is open, since timers can go on under it.
    check();
}

// ---- windows -------------------------------------------------------------

void Rules::shown(int form)
{
    // Each window may appear once in a game. The counts also serve as flags for which levels have
    // begun, and the times are the base of the water's and the rival's deadlines.
    ++shows_[form];
    shownTime_[form] = rig_.timers.now();
    journal_.expect(shows_[form] == 1,
                    [&] { return QStringLiteral("Form%1 is shown a %2. time").arg(form).arg(shows_[form]); });
    journal_.expect(!rig_.ended(), [&] { return QStringLiteral("Form%1 is shown after the game's end").arg(form); });
    switch (form) {
    case 2:
        // Judged by chosen_ and not difficulty_, so a choice in the settings that does not reach
        // level 1 is noticed here.
        journal_.expect(w_.Form2->Pun->maximum() == kLevel1[chosen_].goal, [&] {
            return QStringLiteral("level 1 starts with the goal %1 while the player chose %2")
                .arg(w_.Form2->Pun->maximum())
                .arg(QString::fromUtf8(kDifficulty[chosen_]));
        });
        break;
    case 4:
        // The snapshot of level 1 is taken at the moment level 2 appears, so that a later change
        // to the level left behind can be told from its state at the hand-over.
        leaveLevel1();
        break;
    case 6:
        leaveLevel2();
        journal_.expect(w_.Form6->Timer1.interval() == kRace[difficulty_].rivalIntervalMs,
                        [&] { return QStringLiteral("the rival moves every %1 ms").arg(w_.Form6->Timer1.interval()); });
        break;
    case 7:
    case 8:
        journal_.expect(!(shows_[7] && shows_[8]),
                        [&] { return QStringLiteral("both the won and the lost screen are shown"); });
        // Either screen settles the race, so both lead to the same freeze of the bars.
        decideLevel3();
        break;
    case 9:
        journal_.fail(QStringLiteral("the empty Form9 is shown"));
        break;
    default:
        break;
    }
}

void Rules::leaveLevel1()
{
    TForm2 *l = w_.Form2;
    // Timer2 is left out of this test on purpose: it may go on after the hand-over, and its state
    // is recorded below instead.
    journal_.expect(!l->Timer1.enabled() && !l->Go.enabled(), [&] {
        return QStringLiteral("level 2 begins with level 1's ghost roll %1 and hand-over %2")
            .arg(l->Timer1.enabled() ? u"on" : u"off", l->Go.enabled() ? u"on" : u"off");
    });
    // isHidden tells whether the picture itself is hidden, whereas isVisible would also be false
    // merely because its window is. The count of ghost sounds is kept so that a later one stands
    // out.
    left1_ = Level1Left{l->Pun->value(),      l->Pun->maximum(),      l->Los2->text(),
                        l->Los2->isEnabled(), !l->Image2->isHidden(), l->Los->text(),
                        l->Los->tag(),        l->Timer2.enabled(),    ghostLoops()};
}

void Rules::leaveLevel2()
{
    TForm4 *l = w_.Form4;
    // Unlike level 1, this level may leave no timer behind, so its snapshot can be compared in
    // full later.
    journal_.expect(!l->Timer1.enabled() && !l->Timer2.enabled() && !l->Go.enabled(), [&] {
        return QStringLiteral("level 3 begins with level 2's timers running (water %1/%2, hand-over %3)")
            .arg(l->Timer1.enabled())
            .arg(l->Timer2.enabled())
            .arg(l->Go.enabled());
    });
    left2_ = Level2Left{l->Los->text(),        l->Los->tag(),        l->Los->geometry(),   l->Image2->geometry(),
                        l->Label1->geometry(), l->Los2->text(),      l->Los2->isEnabled(), l->Timer1.tag(),
                        l->Timer2.tag(),       l->Image3->oberste(), l->Image4->oberste()};
}

void Rules::decideLevel3()
{
    TForm6 *l = w_.Form6;
    journal_.expect(!l->Timer1.enabled() && !l->Go.enabled(),
                    [&] { return QStringLiteral("the race is over with level 3's timers running"); });
    journal_.expect(!l->Los2->isEnabled(),
                    [&] { return QStringLiteral("the race is over with level 3's answer box enabled"); });
    // Both lengths are kept, since neither bar may grow once the winner is known.
    decided3_ = Level3Decided{l->Button1->height(), l->Button2->height()};
}

// ---- the standing rules ------------------------------------------------------

// Checked after every step, every 10 s of waiting and in every box.
void Rules::check()
{
    // After a first failure nothing more is judged, so that failure is not buried under those that
    // follow from it.
    if (!journal_.ok())
        return;
    if (shows_[2] && !rig_.ended())
        journal_.expect(!w_.Form1->isVisible(),
                        [&] { return QStringLiteral("the settings window is visible again after OK"); });
    checkGhost();
    // A level's task is still checked after the level is over, because level 1's task timer may go
    // on setting new ones.
    if (shows_[2])
        checkTask(1, w_.Form2->Los, taskSeen_[0]);
    if (shows_[4])
        checkTask(2, w_.Form4->Los, taskSeen_[1]);
    if (shows_[6])
        checkTask(3, w_.Form6->Los, taskSeen_[2]);
    // A snapshot exists only once its level has been left, so each comparison starts with the
    // hand-over and not before.
    if (left1_)
        checkLevel1Left();
    if (left2_)
        checkLevel2Left();
    if (decided3_)
        checkLevel3Decided();
}

// Each task lies within its level's ranges for the chosen difficulty, and
// the expected answer is its result.
void Rules::checkTask(int n, const tk::Label *los, std::pair<QString, int> &seen)
{
    // A task is judged once, when its text or tag changes. One that repeats both would give the
    // same verdict, so skipping it loses nothing.
    if (seen.first == los->text() && seen.second == los->tag())
        return;
    seen = {los->text(), los->tag()};
    // Zeros keep the result defined when the text cannot be parsed; good is false then anyway.
    std::array<int, 3> v{};
    bool good;
    int result;
    int answerMax;
    if (n == 1) {
        const Level1Numbers &t = kLevel1[difficulty_];
        // "29 - 25 =" is allowed on "Leicht", "5 - 12 =" is not, since b may not exceed a.
        good = parseTask(los->text(), 2, v) && v[0] <= t.firstMax && v[1] <= t.secondMax && v[1] <= v[0];
        result = v[0] - v[1];
        answerMax = t.answerMax;
    } else {
        const SumNumbers &t = kSums[difficulty_];
        // Here b may exceed a as long as c makes up for it: "5 - 20 + 30 =" gives 15 and passes,
        // while "5 - 20 + 3 =" gives -12 and fails below at the lower bound.
        good = parseTask(los->text(), 3, v) && v[0] <= t.abMax && v[1] <= t.abMax && v[2] <= t.cMax;
        result = v[0] - v[1] + v[2];
        answerMax = t.answerMax;
    }
    // The tag is what answers are compared with, so a task whose tag differs from its result would
    // make a right answer count as wrong.
    good = good && result >= 0 && result <= answerMax && result == los->tag();
    journal_.expect(good, [&] {
        return QStringLiteral("level %1 on %2 sets '%3' with the answer %4")
            .arg(n)
            .arg(QString::fromUtf8(kDifficulty[difficulty_]), los->text())
            .arg(los->tag());
    });
}

// Where the ghost is off it never shows and is never heard.
void Rules::checkGhost()
{
    if (kLevel1[difficulty_].ghost)
        return;
    // Both the picture and the sound are tested, so a ghost that is only heard between two checks
    // is still caught: its start stays in the log.
    journal_.expect(w_.Form2->Image2->isHidden() && ghostLoops() == 0, [&] {
        return QStringLiteral("the ghost appears on %1").arg(QString::fromUtf8(kDifficulty[difficulty_]));
    });
}

// How often the ghost's sound has started, counted as the sound log grows.
qsizetype Rules::ghostLoops()
{
    const QStringList &log = rig_.sound.log;
    // soundSeen_ outlives the call, so each log entry is read once however often the rules are
    // checked. This relies on the log only growing; if it were cleared, later sounds would be
    // missed.
    for (; soundSeen_ < log.size(); ++soundSeen_)
        if (log[soundSeen_] == QStringLiteral("loop ") + kGespenstSound)
            ++ghostLoops_;
    return ghostLoops_;
}

// Once level 2 has begun, level 1 stands still. Only its task timer
// (Timer2), once started by the ghost, goes on for the rest of the game:
// it may change the task and send the ghost away, nothing else.
void Rules::checkLevel1Left()
{
    const TForm2 *l = w_.Form2;
    const Level1Left &s = *left1_;
    const bool taskTimer = s.ghostTimer;
    // The task timer must keep the state it had at the hand-over: it may neither start nor stop
    // afterwards. The ghost may vanish but not appear, which is why a hidden picture passes even
    // if it was there before.
    bool same = !l->isVisible() && !l->Timer1.enabled() && !l->Go.enabled() && l->Timer2.enabled() == s.ghostTimer
        && l->Pun->value() == s.points && l->Pun->maximum() == s.goal && l->Los2->text() == s.answer
        && l->Los2->isEnabled() == s.answerEnabled && (l->Image2->isHidden() || s.ghost)
        && ghostLoops() == s.ghostSounds;
    // Without the task timer nothing is left that may change the task or the ghost, so both must
    // be exactly as recorded.
    if (!taskTimer)
        same = same && l->Los->text() == s.task && l->Los->tag() == s.tag && !l->Image2->isHidden() == s.ghost;
    journal_.expect(same, [&] {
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

void Rules::checkLevel2Left()
{
    const TForm4 *l = w_.Form4;
    const Level2Left &s = *left2_;
    // With all timers off, everything is compared with no exception: places, task, answer box, and
    // the water by its remaining rows and its pictures.
    const bool same = !l->isVisible() && !l->Timer1.enabled() && !l->Timer2.enabled() && !l->Go.enabled()
        && l->Los->text() == s.task && l->Los->tag() == s.tag && l->Los->geometry() == s.taskPlace
        && l->Image2->geometry() == s.prisoner && l->Label1->geometry() == s.foothold && l->Los2->text() == s.answer
        && l->Los2->isEnabled() == s.answerEnabled && l->Timer1.tag() == s.rows1 && l->Timer2.tag() == s.rows2
        && l->Image3->oberste() == s.water3 && l->Image4->oberste() == s.water4;
    journal_.expect(same, [&] {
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
void Rules::checkLevel3Decided()
{
    const TForm6 *l = w_.Form6;
    // The timers, the answer box and the bars are tested together, since each could still move a
    // race that is already settled.
    journal_.expect(!l->Timer1.enabled() && !l->Go.enabled() && !l->Los2->isEnabled()
                        && l->Button1->height() == decided3_->player && l->Button2->height() == decided3_->rival,
                    [&] {
                        return QStringLiteral(
                                   "level 3 changed after the race was over: timers %1/%2, box %3, bars %4/%5")
                            .arg(l->Timer1.enabled())
                            .arg(l->Go.enabled())
                            .arg(l->Los2->isEnabled())
                            .arg(l->Button1->height())
                            .arg(l->Button2->height());
                    });
}

// Between steps, with no box open: besides the rules above, a game that
// runs shows a window, and the levels with a clock are decided in time.
void Rules::between()
{
    check();
    if (!journal_.ok())
        return;
    const qint64 now = rig_.timers.now();
    if (rig_.ended()) {
        const auto &p = rig_.process;
        // Exactly one of the two ways to end must be set: the application terminates from the
        // settings, before level 1, or the process ends later on.
        journal_.expect(p.terminated != p.ended,
                        [&] { return QStringLiteral("the process both terminated and ended"); });
        journal_.expect(!p.ended || rig_.dispatcher.halted(),
                        [&] { return QStringLiteral("the process end did not reach the dispatcher"); });
        journal_.expect(!p.terminated || !shows_[2],
                        [&] { return QStringLiteral("the application terminated after OK"); });
        // gameEnded must have stored its mark before this runs, or there is nothing valid to
        // compare with.
        journal_.expect(atEnd_ == endMark(), [&] {
            return QStringLiteral("something happened after the end: %1 -> %2").arg(atEnd_, endMark());
        });
        return;
    }
    const auto windows = rig_.game.windows();
    journal_.expect(std::any_of(windows.begin(), windows.end(), [](tk::Form *f) { return f->isVisible(); }),
                    [&] { return QStringLiteral("no window is visible while the game runs"); });
    // A hand-over that is already on excuses the level, as its outcome is settled. Otherwise the
    // comparison is strict: at the deadline itself the "Verloren" box is already due.
    if (shows_[4] && !shows_[5] && !w_.Form4->Go.enabled())
        journal_.expect(now < shownTime_[4] + kWaterMs, [&] {
            return QStringLiteral("level 2 undecided %1 ms after it began").arg(now - shownTime_[4]);
        });
    if (shows_[6] && !shows_[7] && !shows_[8] && !w_.Form6->Go.enabled())
        journal_.expect(now < shownTime_[6] + kRace[difficulty_].rivalWinsMs, [&] {
            return QStringLiteral("level 3 undecided %1 ms after it began").arg(now - shownTime_[6]);
        });
}

// What the world looks like: boxes, clips, sounds and visible windows.
QString Rules::endMark() const
{
    QString visible;
    for (tk::Form *form : rig_.game.windows())
        if (form->isVisible())
            visible += form->objectName() + u' ';
    // Counts are enough for the comparison, since a further box, clip or sound raises one of them.
    // Windows are listed by name, so one replacing another shows too.
    return QStringLiteral("boxes %1, media %2, sound %3, visible %4")
        .arg(rig_.dialogs.shown.size())
        .arg(rig_.media.log.size())
        .arg(rig_.sound.log.size())
        .arg(visible);
}

void Rules::gameEnded()
{
    // Taken before anything else, as both later comparisons start from this moment.
    atEnd_ = endMark();
    // Found only while the close is still on the stack, so this must run before done takes it off.
    const Intent *closing = acting(Intent::Close);
    // The order matters: leaving the settings can also happen through a close and must keep its
    // own name, and a close is the cause even if an older box said "Verloren". Only then does the
    // last box decide.
    if (rig_.process.terminated)
        ending_ = QStringLiteral("settings cancelled");
    else if (closing)
        ending_ = QStringLiteral("%1 closed").arg(closing->text);
    else if (!rig_.dialogs.shown.empty() && rig_.dialogs.shown.back().text == kVerloren && w_.Form4->Timer2.tag() == 0)
        ending_ = QStringLiteral("level 2 drowned");
    else
        ending_ = QStringLiteral("ended by %1")
                      .arg(rig_.dialogs.shown.empty() ? QString() : rig_.dialogs.shown.back().text);
    // The same close of Form6 can come in mid-race or after its outcome, and the screen shown
    // tells which.
    if (ending_ == u"Form6 closed" && shows_[8])
        ending_ = QStringLiteral("Form6 closed after the loss");
    else if (ending_ == u"Form6 closed" && shows_[7])
        ending_ = QStringLiteral("Form6 closed after the win");
    journal_.note([&] { return QStringLiteral("  the game ends: %1").arg(ending_); });
}

void Rules::afterEnd()
{
    if (!rig_.ended())
        return;
    // An hour outlasts every deadline above, the longest being the water's 545.2 s, so a timer
    // that survived the end has time to give itself away.
    rig_.timers.advance(3'600'000);
    journal_.expect(atEnd_ == endMark(),
                    [&] { return QStringLiteral("an hour after the end: %1 -> %2").arg(atEnd_, endMark()); });
}

} // namespace soak
