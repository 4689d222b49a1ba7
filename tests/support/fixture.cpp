// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fixture.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/urkunde.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "toolkit/controls.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Drives the game's real windows the way a player would and hands tests typed access to them.
// formsOf turns the window table into typed pointers; levelOf and difficultyButton pick widgets
// from those, and the Moves functions send keys, clicks and close events to them. reachLevel
// chains these steps with passwords and virtual time, so each step relies on the window that the
// step before it brought up.
Forms formsOf(const Game &game)
{
    const std::array<tk::Form *, 9> w = game.windows();
    // The positions must match the game's creation order: a window of another type at a position
    // casts to null.
    return {dynamic_cast<TForm1 *>(w[0]), dynamic_cast<TForm2 *>(w[1]), dynamic_cast<TForm3 *>(w[2]),
            dynamic_cast<TForm4 *>(w[3]), dynamic_cast<TForm5 *>(w[4]), dynamic_cast<TForm6 *>(w[5]),
            dynamic_cast<TForm7 *>(w[6]), dynamic_cast<TForm8 *>(w[7]), dynamic_cast<TForm9 *>(w[8])};
}

QStringList visibleWindows(const Game &game)
{
    QStringList names;
    for (const QWidget *w : game.windows())
        if (w->isVisible())
            names << w->objectName();
    return names;
}

Level levelOf(const Forms &w, int n)
{
    switch (n) {
    case 1:
        return {w.Form2, w.Form2->Los, w.Form2->Los2, w.Form2->SpeedButton2};
    case 2:
        return {w.Form4, w.Form4->Los, w.Form4->Los2, w.Form4->BitBtn1};
    default:
        // Any n other than 1 or 2 lands here. The null password button means passLevel must not be
        // called for this level.
        return {w.Form6, w.Form6->Los, w.Form6->Los2, nullptr};
    }
}

QRadioButton *difficultyButton(const Forms &w, int difficulty)
{
    QRadioButton *buttons[] = {w.Form1->RB1, w.Form1->RB2, w.Form1->RB3};
    // No range check: difficulty must be 1 to 3, and 1 picks index 0, RB1.
    return buttons[difficulty - 1];
}

const QString &passwordAfter(int level)
{
    return level == 1 ? kPasswortLevel2 : kPasswortLevel3;
}

void Moves::type(TZahlbox *box, const QString &text)
{
    QTest::keyClicks(box, text);
}

void Moves::enter(TZahlbox *box)
{
    QTest::keyPress(box, Qt::Key_Return);
    QTest::keyRelease(box, Qt::Key_Return);
}

QString Moves::typeAndEnter(TZahlbox *box, const QString &text)
{
    type(box, text);
    QString typed = box->text();
    enter(box);
    return typed;
}

void Moves::answer(TZahlbox *box, const QString &text)
{
    // Sets the text without key events, so the key filter sees only the Enter that follows.
    box->setText(text);
    enter(box);
}

void Moves::answerRight(const Level &level, int times)
{
    // The tag is read afresh in each round, so a task changed by the last answer is met with its
    // own tag.
    for (int i = 0; i < times; ++i)
        answer(level.box, level.task->tag());
}

void Moves::press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, modifiers);
}

void Moves::chooseDifficulty(const Forms &w, int difficulty)
{
    QTest::mouseClick(difficultyButton(w, difficulty), Qt::LeftButton);
}

TForm2 *Moves::startLevel1(const Forms &w, int difficulty)
{
    chooseDifficulty(w, difficulty);
    w.Form1->BitBtn1->click();
    return w.Form2;
}

void Moves::closeBox(QWidget *window)
{
    // Delivered directly rather than through QWidget::close(), so Qt does not hide the window
    // itself; what happens is up to the window's handler.
    QCloseEvent event;
    QCoreApplication::sendEvent(window, &event);
}

Level reachLevel(Fixture &f, int n, int difficulty)
{
    const Forms &w = f.forms();
    Fixture::startLevel1(w, difficulty);
    // The blocks build on each other: n = 3 runs both, passing level 1 and its clip before level
    // 2.
    if (n >= 2) {
        f.passLevel(1);
        f.advance(200);
        w.Form3->SpeedButton1->click();
    }
    if (n >= 3) {
        f.passLevel(2);
        f.advance(100);
        w.Form5->SpeedButton1->click();
    }
    return levelOf(w, n);
}
