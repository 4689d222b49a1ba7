// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader gets of each window (names, descriptions, relations,
// values), and playing with the keyboard alone: Tab stops, Enter and Space on
// the password buttons, Escape on the clip windows, where the keyboard goes
// after a box and when a clip shows, the focus ring.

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
#include "tests/support/pixels.h"
#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"
#include "toolkit/pictures.h"

#include <QAccessible>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

namespace {

QAccessibleInterface *iface(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString name(QObject *object)
{
    return iface(object)->text(QAccessible::Name);
}

// Level n on show, on "Leicht" without the ghost.
Level level(Fixture &f, int n)
{
    const Forms &w = f.forms();
    TNotiz &notiz = w.Form2->Notiz1;
    notiz.Integer1 = 30;
    notiz.Integer2 = 26;
    notiz.Byte1 = 0;
    const Level l = levelOf(w, n);
    l.form->Show();
    return l;
}

// A clip window and its eject button: 3, 5, 7 or 8 for Form3 to Form8.
std::pair<tk::Form *, QAbstractButton *> clip(const Forms &w, int screen)
{
    switch (screen) {
    case 3:
        return {w.Form3, w.Form3->SpeedButton1};
    case 5:
        return {w.Form5, w.Form5->SpeedButton1};
    case 7:
        return {w.Form7, w.Form7->SpeedButton1};
    default:
        return {w.Form8, w.Form8->SpeedButton1};
    }
}

// Enter held down where the keyboard is: the key's repeats, then its release.
void holdEnter(QWidget *window)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    for (int i = 0; i < 3; ++i)
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent repeat(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QCoreApplication::sendEvent(target, &repeat);
        }
    QTest::keyRelease(target, Qt::Key_Return);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void settingsWindowReads()
    {
        Fixture f;
        TForm1 *s = f.forms().Form1;
        QCOMPARE(iface(s)->role(), QAccessible::Window);
        QCOMPARE(name(s), QStringLiteral("Einstellungen"));
        for (tk::Label *label : {s->Label1, s->Label3}) {
            QCOMPARE(iface(label)->role(), QAccessible::StaticText);
            QCOMPARE(name(label), label->text());
        }
        QCOMPARE(iface(s->Image1)->role(), QAccessible::Graphic);
        QCOMPARE(name(s->Image1), QStringLiteral("Velkgespenst"));
        QCOMPARE(name(s->BitBtn1), QStringLiteral("OK"));
        QCOMPARE(name(s->BitBtn2), QStringLiteral("Abbrechen"));
        QCOMPARE(name(s->RB1), QStringLiteral("Leicht"));
        QCOMPARE(name(s->RB2), QStringLiteral("schwer"));
        QCOMPARE(name(s->RB3), QStringLiteral("Unmöglich"));
        QVERIFY(iface(s->RB2)->state().checked);
        QVERIFY(!iface(s->RB1)->state().checked);
        // The focus ring is no part of the window for a screen reader.
        for (int i = 0; i < iface(s)->childCount(); ++i)
            QVERIFY(iface(s)->child(i)->object() != s->focusRing());
    }

    void tabEntersTheDifficultiesAtTheCheckedOne()
    {
        Fixture f;
        TForm1 *s = f.forms().Form1;
        QVERIFY(QTest::qWaitForWindowActive(s)); // the arrow keys act in the active window
        QCOMPARE(s->focusWidget(), s->BitBtn1);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->BitBtn2);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->RB2); // "schwer" is checked
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->BitBtn1); // out of the group
        Fixture::press(s, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(s->focusWidget(), s->RB2);

        // The arrow keys choose within the group; Tab then enters at the new choice.
        Fixture::press(s, Qt::Key_Left);
        QCOMPARE(s->focusWidget(), s->RB1);
        QVERIFY(s->RB1->isChecked());
        QCOMPARE(f.forms().Form2->Notiz1.Integer1, 30);
        Fixture::press(s, Qt::Key_Tab);
        Fixture::press(s, Qt::Key_Tab);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->RB1);
        Fixture::press(s, Qt::Key_Right);
        Fixture::press(s, Qt::Key_Right);
        QVERIFY(s->RB3->isChecked());
        Fixture::press(s, Qt::Key_Tab, Qt::ShiftModifier);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->RB3);
        QCOMPARE(f.forms().Form2->Notiz1.Integer1, 200);
    }

    void answerBoxIsLabelledByItsTask_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<QString>("next");
        QTest::newRow("level 1") << 1 << QList<int>{17, 5} << "17 - 5 =";
        QTest::newRow("level 2") << 2 << QList<int>{21, 9, 3} << "21 - 9 + 3 =";
        QTest::newRow("level 3") << 3 << QList<int>{8, 12, 6} << "8 - 12 + 6 =";
    }
    void answerBoxIsLabelledByItsTask()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, draws);
        QFETCH(QString, next);
        Fixture f;
        const Level l = level(f, n);
        QAccessibleInterface *box = iface(l.box);
        QAccessibleInterface *los = iface(l.task);

        // The task label reads its task; the box reads "Antwort" with the task.
        QVERIFY(!l.task->text().isEmpty());
        QCOMPARE(los->role(), QAccessible::StaticText);
        QCOMPARE(los->text(QAccessible::Name), l.task->text());
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Antwort"));
        QCOMPARE(box->text(QAccessible::Description), l.task->text());

        // The box is labelled by the task label, and the label labels the box.
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), l.task);
        const auto labelled = los->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->object(), l.box);

        // A right answer brings a new task, and the box reads that one.
        for (int d : draws)
            f.random.queued.push_back(d);
        Fixture::answerRight(l);
        QCOMPARE(f.dialogs.texts().first(), QStringLiteral("Richtig"));
        QCOMPARE(l.task->text(), next);
        QCOMPARE(los->text(QAccessible::Name), next);
        QCOMPARE(box->text(QAccessible::Description), next);
        QCOMPARE(box->text(QAccessible::Value), QString());
    }

    // The task is what the child answers: its letters read at 4.5:1 or more
    // against what they stand on, as the window shows them. The text is
    // smoothed, so a pixel counts as inked where it is within 1.5:1 of the
    // text's colour, and the ground is the colour most pixels touching the
    // inked ones have: on level 1 the brown castle wall, where black reads at
    // under 3:1, unless the letters carry a light ring of their own.
    void everyTaskReadsOnItsGround_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("level 1, black on the castle wall") << 1;
        QTest::newRow("level 2, yellow in the shaft") << 2;
        QTest::newRow("level 3, black on the button face") << 3;
    }
    void everyTaskReadsOnItsGround()
    {
        QFETCH(int, n);
        Fixture f;
        const Level l = level(f, n);
        const QImage shown = l.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb ink = l.task->palette().color(QPalette::WindowText).rgb();
        const TextReading task = readText(shown, l.task->geometry(), ink);
        QVERIFY2(task.inked > 20, qPrintable(QString::number(task.inked)));
        QVERIFY2(task.ratio >= 4.5,
                 qPrintable(QStringLiteral("%1:1 on %2").arg(task.ratio).arg(task.ground, 6, 16, QLatin1Char('0'))));
    }

    void ghostsTaskReachesTheBox()
    {
        // The ghost changes the task from its timer, with no answer given.
        Fixture f;
        f.forms().Form1->BitBtn1->click(); // "schwer": the ghost may come
        TForm2 *l = f.forms().Form2;
        f.random.queued = {0, 40, 40}; // roll: the ghost comes; new task 40 - 40
        f.advance(10000);
        QVERIFY(l->Image2->isVisible());
        QCOMPARE(l->Los->text(), QStringLiteral("40 - 40 ="));
        QCOMPARE(iface(l->Los2)->text(QAccessible::Description), QStringLiteral("40 - 40 ="));
    }

    void picturesAndGaugeRead()
    {
        Fixture f;
        const Forms &w = f.forms();
        const std::pair<tk::Picture *, const char *> pictures[] = {
            {w.Form2->Image2, "Velkgespenst"},
            {w.Form4->Image2, "Gefangener"},
            {w.Form6->Image1, "Rennen zum Schatz"},
        };
        for (const auto &[picture, expected] : pictures) {
            QCOMPARE(iface(picture)->role(), QAccessible::Graphic);
            QCOMPARE(name(picture), QString::fromUtf8(expected));
        }

        const Level l = level(f, 1); // "Leicht": 15 points to win
        QAccessibleInterface *pun = iface(w.Form2->Pun);
        QCOMPARE(pun->role(), QAccessible::ProgressBar);
        QCOMPARE(pun->text(QAccessible::Name), QStringLiteral("Punkte"));
        QCOMPARE(pun->text(QAccessible::Value), QStringLiteral("0 von 15 Punkten"));
        Fixture::answerRight(l, 2);
        QCOMPARE(pun->text(QAccessible::Value), QStringLiteral("2 von 15 Punkten"));
        QCOMPARE(pun->text(QAccessible::Description), QStringLiteral("2 von 15 Punkten"));
        QAccessibleValueInterface *value = pun->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 2);
        QCOMPARE(value->maximumValue().toInt(), 15);
        QCOMPARE(name(w.Form2->Label1), QStringLiteral("Punkte:"));
    }

    void passwordButtonByKeyboard_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("key");
        QTest::newRow("level 1, Space") << 1 << int(Qt::Key_Space);
        QTest::newRow("level 1, Enter") << 1 << int(Qt::Key_Return);
        QTest::newRow("level 2, Space") << 2 << int(Qt::Key_Space);
        QTest::newRow("level 2, Enter") << 2 << int(Qt::Key_Enter);
    }
    void passwordButtonByKeyboard()
    {
        QFETCH(int, n);
        QFETCH(int, key);
        Fixture f;
        const Level l = level(f, n);
        QCOMPARE(l.form->focusWidget(), l.box);
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.password);
        QCOMPARE(name(l.password), QStringLiteral("Passwort"));
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.box); // round again

        Fixture::press(l.form, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(l.form->focusWidget(), l.password);
        f.dialogs.answerInput(passwordAfter(n));
        Fixture::press(l.form, Qt::Key(key));
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(f.dialogs.shown.front().caption, QStringLiteral("Passwort"));
        f.advance(200);
        QVERIFY(!l.form->isVisible()); // handed over

        // A held key's repeats press nothing.
        Fixture g;
        const Level m = level(g, n);
        m.password->setFocus();
        QTest::keyPress(m.password, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(m.password, &repeat);
        QCOMPARE(g.dialogs.shown.size(), size_t(1));
    }

    void escapeClosesAClipWindowAsItsButton_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("ended");
        for (bool escape : {false, true}) {
            const char *how = escape ? "Escape" : "button";
            QTest::newRow(qPrintable(QStringLiteral("first next-level, %1").arg(how)))
                << 3 << escape << QStringList{"Form4"} << false;
            QTest::newRow(qPrintable(QStringLiteral("second next-level, %1").arg(how)))
                << 5 << escape << QStringList{"Form6"} << false;
            QTest::newRow(qPrintable(QStringLiteral("won, %1").arg(how)))
                << 7 << escape << QStringList{"Form7"} << true;
            QTest::newRow(qPrintable(QStringLiteral("lost, %1").arg(how))) << 8 << escape << QStringList{} << false;
        }
    }
    void escapeClosesAClipWindowAsItsButton()
    {
        QFETCH(int, screen);
        QFETCH(bool, escape);
        QFETCH(QStringList, after);
        QFETCH(bool, ended);
        Fixture f;
        const Forms &w = f.forms();
        w.Form1->Hide();
        const auto [form, eject] = clip(w, screen);
        form->Show();
        QVERIFY(form->isVisible());
        try {
            if (escape)
                Fixture::press(form, Qt::Key_Escape);
            else
                eject->click();
        } catch (const tk::Halt &) {}
        QCOMPARE(f.visible(), after);
        QCOMPARE(f.process.ended, ended);
        QCOMPARE(f.media.log.filter("stop").size(), 1);
    }

    // Alt+F4 closes a window as its close box does where nothing around the
    // game does it (X without a window manager). Where something does, the
    // key is that desktop's and the game leaves it alone.
    void altF4ClosesAsTheCloseBoxWhereNothingElseDoes_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("windowManager");
        for (int screen = 1; screen <= 8; ++screen)
            for (bool windowManager : {false, true})
                QTest::newRow(
                    qPrintable(QStringLiteral("Form%1, %2")
                                   .arg(screen)
                                   .arg(windowManager ? QStringLiteral("window manager") : QStringLiteral("none"))))
                    << screen << windowManager;
    }
    void altF4ClosesAsTheCloseBoxWhereNothingElseDoes()
    {
        QFETCH(int, screen);
        QFETCH(bool, windowManager);
        // The same window in two games: closed by its close box in one, given
        // Alt+F4 in the other. What is shown and whether the game ended tell.
        const auto after = [screen, windowManager](bool altF4, QStringList *before) {
            Fixture f;
            f.desktop.windowManager = windowManager;
            const Forms &w = f.forms();
            tk::Form *form = f.game.windows()[screen - 1];
            if (screen % 2 == 0) {
                level(f, screen / 2);
            } else if (screen > 1) {
                w.Form1->Hide();
                form->Show();
            }
            *before = f.visible();
            try {
                if (altF4)
                    Fixture::press(form, Qt::Key_F4, Qt::AltModifier);
                else
                    Fixture::closeBox(form);
            } catch (const tk::Halt &) {}
            return f.visible()
                << QStringLiteral("terminated %1, ended %2").arg(f.process.terminated).arg(f.process.ended);
        };
        QStringList shown;
        const QStringList closed = after(false, &shown);
        QVERIFY(closed != shown);
        const QStringList pressed = after(true, &shown);
        if (windowManager)
            QCOMPARE(pressed, shown << QStringLiteral("terminated 0, ended 0"));
        else
            QCOMPARE(pressed, closed);
    }

    // Escape is the clip windows' key; elsewhere it does nothing, whichever
    // control has the keyboard.
    void escapeWithoutAnEjectButtonDoesNothing_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("tabs");
        QTest::newRow("level 1, Passwort focused") << 2 << 1;
        QTest::newRow("level 2, Passwort focused") << 4 << 1;
        QTest::newRow("level 3, Tab stays in the answer box") << 6 << 1;
        QTest::newRow("settings (Escape is its Abbrechen)") << 1 << 0;
    }
    void escapeWithoutAnEjectButtonDoesNothing()
    {
        QFETCH(int, screen);
        QFETCH(int, tabs);
        Fixture f;
        tk::Form *form = f.game.windows()[screen - 1];
        if (screen != 1)
            level(f, screen / 2);
        const QStringList before = f.visible();
        for (int i = 0; i < tabs; ++i)
            Fixture::press(form, Qt::Key_Tab);
        QVERIFY(form->focusWidget() != nullptr);
        Fixture::press(form, Qt::Key_Escape);
        QCOMPARE(f.visible(), before);
        QVERIFY(f.dialogs.shown.empty());
        QCOMPARE(f.process.terminated, screen == 1);
        QVERIFY(!f.process.ended);
    }

    // A clip window shows with the keyboard on the window itself: Enter and
    // Space, pressed out of habit, do nothing; Tab reaches the eject button,
    // and then they press it.
    void clipWindowShowsWithNothingFocused_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("key"); // presses the eject button once Tab reached it
        QTest::newRow("first next-level") << 3 << int(Qt::Key_Return);
        QTest::newRow("second next-level") << 5 << int(Qt::Key_Space);
        QTest::newRow("won") << 7 << int(Qt::Key_Enter);
        QTest::newRow("lost") << 8 << int(Qt::Key_Space);
    }
    void clipWindowShowsWithNothingFocused()
    {
        QFETCH(int, screen);
        QFETCH(int, key);
        Fixture f;
        f.forms().Form1->Hide();
        const auto [form, eject] = clip(f.forms(), screen);
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(form->focusWidget(), form);
        QVERIFY(!form->focusRing()->isVisible());
        for (int i = 0; i < 3; ++i)
            for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                Fixture::press(form, k);
        QVERIFY(form->isVisible());
        QVERIFY(f.media.log.filter("stop").isEmpty());

        Fixture::press(form, Qt::Key_Tab);
        QCOMPARE(form->focusWidget(), eject);
        Fixture::press(form, Qt::Key(key));
        QCOMPARE(f.media.log.filter("stop").size(), 1);
        QCOMPARE(f.process.ended, screen == 7);
        QVERIFY(!form->isVisible() || f.process.ended);
    }

    // The Enter that gave the password (its press closed the box) is still
    // held, and released, when the clip comes up; then the child presses
    // Enter and Space again: the clip stays until Escape.
    void enterThatGaveThePasswordLeavesTheClipOpen_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
    }
    void enterThatGaveThePasswordLeavesTheClipOpen()
    {
        QFETCH(int, n);
        Fixture f;
        const Level l = level(f, n);
        tk::Form *film = n == 1 ? static_cast<tk::Form *>(f.forms().Form3) : f.forms().Form5;
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        f.dialogs.answerInput(passwordAfter(n));
        Fixture::press(l.form, Qt::Key_Tab);
        QTest::keyPress(l.password, Qt::Key_Return);
        f.advance(200);
        QVERIFY(film->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(film));
        holdEnter(film);
        for (int i = 0; i < 3; ++i) {
            Fixture::press(film, Qt::Key_Return);
            Fixture::press(film, Qt::Key_Space);
        }
        tk::Form *next = levelOf(f.forms(), n + 1).form;
        QVERIFY(film->isVisible());
        QVERIFY(!next->isVisible());
        QVERIFY(f.media.log.filter("stop").isEmpty());
        Fixture::press(film, Qt::Key_Escape);
        QVERIFY(!film->isVisible());
        QVERIFY(next->isVisible());
    }

    // The answer box is the home of the keyboard: after the password box,
    // however it was opened and closed, typing goes on there. An Enter held
    // over the closing box repeats into the answer box and is released there:
    // that is no answer, so the half-typed one is not checked.
    void answerBoxIsTheHomeOfTheFocus_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("given");
        QTest::newRow("level 1, Tab Space, cancelled") << 1 << "Tab Space"
                                                       << "";
        QTest::newRow("level 1, Tab Enter, wrong") << 1 << "Tab Enter"
                                                   << "rote laterne";
        QTest::newRow("level 1, Alt+P, cancelled") << 1 << "Alt+P"
                                                   << "";
        QTest::newRow("level 2, Tab Enter, cancelled") << 2 << "Tab Enter"
                                                       << "";
        QTest::newRow("level 2, Alt+P, wrong") << 2 << "Alt+P"
                                               << "Kerzen";
    }
    void answerBoxIsTheHomeOfTheFocus()
    {
        QFETCH(int, n);
        QFETCH(QString, how);
        QFETCH(QString, given);
        Fixture f;
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        QCOMPARE(l.password->text(), QStringLiteral("Passwort"));
        QCOMPARE(iface(l.password)->text(QAccessible::Description), QStringLiteral("Tastenkürzel: Alt+P"));
        const QString halb = QString::number(l.task->tag() + 1);
        QTest::keyClicks(l.form->focusWidget(), halb);
        f.dialogs.answerInput(given);
        if (how == "Alt+P") {
            Fixture::press(l.form, Qt::Key_P, Qt::AltModifier);
        } else {
            Fixture::press(l.form, Qt::Key_Tab);
            QCOMPARE(l.form->focusWidget(), l.password);
            Fixture::press(l.form, how == "Tab Space" ? Qt::Key_Space : Qt::Key_Return);
        }
        QCOMPARE(f.dialogs.texts(), QStringList{kPasswortFrage});
        QCOMPARE(l.form->focusWidget(), l.box);
        holdEnter(l.form);
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(l.box->text(), halb);

        Fixture::press(l.form, Qt::Key_Backspace);
        QTest::keyClicks(l.form->focusWidget(), QString::number(l.task->tag()));
        Fixture::press(l.form, Qt::Key_Return);
        QCOMPARE(f.dialogs.texts(), (QStringList{kPasswortFrage, QStringLiteral("Richtig")}));
        QCOMPARE(l.form->focusWidget(), l.box);
    }

    // Tab may take the keyboard to "Passwort", but what a child types is
    // meant for the answer box: a digit typed on the button goes into the
    // box, the keyboard with it, and the answer is checked as usual.
    // Keys that type nothing keep their place on "Passwort": the focus stays
    // on the button and the child's digits stay in the answer box.
    void keysWithoutTextStayOnPasswort_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("key");
        const std::pair<const char *, Qt::Key> keys[] = {
            {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Escape", Qt::Key_Escape},
            {"Left", Qt::Key_Left},           {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down},           {"Home", Qt::Key_Home},     {"End", Qt::Key_End},
        };
        for (int n : {1, 2})
            for (const auto &[name, key] : keys)
                QTest::addRow("level %d, %s", n, name) << n << int(key);
    }
    void keysWithoutTextStayOnPasswort()
    {
        QFETCH(int, n);
        QFETCH(int, key);
        Fixture f;
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        QTest::keyClicks(l.box, QStringLiteral("7"));
        QCOMPARE(l.box->text(), QStringLiteral("7"));
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.password);
        Fixture::press(l.form, Qt::Key(key));
        QCOMPARE(l.form->focusWidget(), l.password);
        QCOMPARE(l.box->text(), QStringLiteral("7"));
        QVERIFY(f.dialogs.shown.empty());
        QVERIFY(l.form->isVisible());
    }

    void typingAfterTabGoesToTheAnswerBox_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
    }
    void typingAfterTabGoesToTheAnswerBox()
    {
        QFETCH(int, n);
        Fixture f;
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.password);
        const QString answer = QString::number(l.task->tag());
        QTest::keyClick(l.password, answer.front().toLatin1());
        QCOMPARE(l.form->focusWidget(), l.box);
        QTest::keyClicks(l.box, answer.mid(1));
        QCOMPARE(l.box->text(), answer);
        Fixture::press(l.form, Qt::Key_Return);
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Richtig")});
    }

    // Tab and Shift+Tab go round what a child can see and use: the answer
    // box and the "Passwort" button; on level 3 the answer box alone, also
    // once the bars have grown (buttons without text or use). The ring is
    // always there to be seen.
    void tabGoesRoundWhatAChildCanSee_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("stops");
        QTest::newRow("level 1") << 1 << 2;
        QTest::newRow("level 2") << 2 << 2;
        QTest::newRow("level 3") << 3 << 1;
    }
    void tabGoesRoundWhatAChildCanSee()
    {
        QFETCH(int, n);
        QFETCH(int, stops);
        Fixture f;
        f.forms().Form1->Hide();
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        Fixture::answerRight(l, 3);
        f.advance(9000); // the rival's bar grows too
        QVERIFY(f.dialogs.open == 0);
        if (n == 3)
            QVERIFY(f.forms().Form6->Button1->height() > 0 && f.forms().Form6->Button2->height() > 0);
        QSet<QWidget *> visited;
        for (Qt::KeyboardModifiers how : {Qt::NoModifier, Qt::ShiftModifier})
            for (int i = 0; i < 5; ++i) {
                Fixture::press(l.form, Qt::Key_Tab, how);
                QWidget *focused = l.form->focusWidget();
                QVERIFY(focused == l.box || (l.password && focused == l.password));
                QVERIFY(l.form->focusRing()->isVisible());
                visited.insert(focused);
            }
        QCOMPARE(visited.size(), stops);
    }

    void focusRingStandsOut_data()
    {
        QTest::addColumn<int>("screen");
        for (int screen : {1, 2, 3, 4, 5, 6, 7, 8})
            QTest::newRow(qPrintable(QStringLiteral("Form%1").arg(screen))) << screen;
    }
    void focusRingStandsOut()
    {
        QFETCH(int, screen);
        Fixture f;
        tk::Form *form = f.game.windows()[screen - 1];
        if (screen != 1)
            f.forms().Form1->Hide();
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        tk::FocusRing *ring = form->focusRing();
        // A clip window holds the keyboard itself, without a ring, until Tab.
        if (form->focusWidget() == form) {
            QVERIFY(!ring->isVisible());
            Fixture::press(form, Qt::Key_Tab);
        }
        QWidget *focused = form->focusWidget();
        QVERIFY(focused && focused != form);
        // Around the focused control: beside it, kWidth pixels wider on every side.
        const int k = tk::FocusRing::kWidth;
        QCOMPARE(ring->parentWidget(), focused->parentWidget());
        QCOMPARE(ring->geometry(), focused->geometry().adjusted(-k, -k, k, k));
        QVERIFY(ring->isVisible());

        // Below the control (above it where the window ends below): the
        // colour next to it, the edge outside; the colour stands out from
        // the ground just beyond.
        const QImage picture = form->grab().toImage();
        const QRect box = focused->geometry();
        const int x = box.center().x();
        const bool below = box.bottom() + k + 1 < form->height();
        const int step = below ? 1 : -1;
        const int side = below ? box.bottom() : box.top();
        QCOMPARE(QColor(picture.pixel(x, side + step)), ring->colour());
        QCOMPARE(QColor(picture.pixel(x, side + k * step)), ring->edgeColour());
        const QColor ground(picture.pixel(x, side + (k + 1) * step));
        QVERIFY2(contrast(ring->colour().rgb(), ground.rgb()) >= 3.0,
                 qPrintable(QStringLiteral("ring %1 on ground %2").arg(ring->colour().name(), ground.name())));
        QVERIFY(contrast(ring->colour().rgb(), ring->edgeColour().rgb()) >= 4.5);

        // It follows the focus.
        Fixture::press(form, Qt::Key_Tab);
        if (form->focusWidget() != focused) {
            QCOMPARE(ring->parentWidget(), form->focusWidget()->parentWidget());
            QCOMPARE(ring->geometry(), form->focusWidget()->geometry().adjusted(-k, -k, k, k));
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
