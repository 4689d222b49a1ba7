// SPDX-License-Identifier: GPL-3.0-or-later
// Level 3: the race. Right answers grow the player's bar, the rival's bar
// grows on its timer; the first to its goal decides between the won and the
// lost screen, and a decided race stays decided.

#include "components/zahlbox.h"
#include "screens/schatz.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/controls.h"

#include <QPushButton>
#include <QTest>

namespace {

// Shows the level as the second next-level screen does, with the difficulty
// range in Notiz1 as the settings screen writes it.
TForm6 *start(Fixture &f, int range = 100)
{
    TNotiz &notiz = f.forms().Form2->Notiz1;
    notiz.Integer1 = range;
    notiz.Integer2 = range - 4;
    notiz.Byte1 = range == 30 ? 0 : kGespenstAn;
    TForm6 *level = f.forms().Form6;
    level->Show();
    return level;
}

bool won(Fixture &f, TForm6 *level)
{
    return f.dialogs.texts().contains("Gewonnen") && level->Go.enabled();
}

} // namespace

class TestLevel3 : public QObject {
    Q_OBJECT
private slots:
    void startsWithZeroTaskAndEmptyBars()
    {
        Fixture f;
        TForm6 *level = f.forms().Form6;
        QCOMPARE(level->Los->text(), QString());
        QVERIFY(!level->Timer1.enabled());

        start(f, 100);
        // The ranges were still zero when the first task was drawn.
        QCOMPARE(level->Los->text(), QStringLiteral("0 - 0 + 0 ="));
        QCOMPARE(level->Los->tag(), 0);
        QCOMPARE(f.random.asked, (std::vector<int>{0, 0, 0}));
        QCOMPARE(level->Button1->geometry(), QRect(185, -1, 7, 0));
        QCOMPARE(level->Button2->geometry(), QRect(416, 0, 9, 0));
        QVERIFY(level->Timer1.enabled());
        QVERIFY(!level->Go.enabled());
        QCOMPARE(f.visible(), (QStringList{"Form1", "Form6"}));

        // Typing into the box as a player does; the bar grows downward.
        QCOMPARE(level->focusWidget(), level->Los2);
        Fixture::typeAndEnter(level->Los2, QStringLiteral("0"));
        QCOMPARE(f.dialogs.texts(), QStringList{"Richtig"});
        QCOMPARE(level->Button1->geometry(), QRect(185, -1, 7, 5));
        QCOMPARE(level->Button2->height(), 0);
        QCOMPARE(level->Los2->text(), QString());
    }

    void taskLabelFitsItsText()
    {
        Fixture f;
        TForm6 *level = start(f, 200);
        f.random.queued = {199, 0, 99};
        Fixture::answerRight(level);
        QCOMPARE(level->Los->text(), QStringLiteral("199 - 0 + 99 ="));
        QCOMPARE(level->Los->pos(), QPoint(2, 115));
        QVERIFY(level->Los->fontMetrics().horizontalAdvance(level->Los->text()) <= level->Los->width());
        // The box below must not cover the text.
        QVERIFY(level->Los->geometry().bottom() < level->Los2->y());
    }

    void difficulty_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("answersToWin");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("ticksToWin");
        QTest::addColumn<int>("secondsToWin");
        QTest::addColumn<int>("finalBar");
        QTest::newRow("Leicht") << 30 << 10 << 37 << 4000 << 37 << 148 << 370;
        QTest::newRow("schwer") << 100 << 5 << 73 << 3000 << 73 << 219 << 365;
        QTest::newRow("Unmöglich") << 200 << 3 << 121 << 4000 << 121 << 484 << 363;
    }
    void difficulty()
    {
        QFETCH(int, range);
        QFETCH(int, step);
        QFETCH(int, answersToWin);
        QFETCH(int, interval);
        QFETCH(int, ticksToWin);
        QFETCH(int, secondsToWin);
        QFETCH(int, finalBar);

        {
            // The player, with the rival standing still (no time passes).
            Fixture f;
            TForm6 *level = start(f, range);
            QCOMPARE(level->Timer1.interval(), interval);
            f.random.asked.clear();
            f.random.queued = {1, 0, 0};
            Fixture::answerRight(level);
            QCOMPARE(level->Button1->height(), step);
            // a and b below the range, c below half of it.
            QCOMPARE(f.random.asked, (std::vector<int>{range, range, range / 2}));

            Fixture::answerRight(level, answersToWin - 2);
            QCOMPARE(level->Button1->height(), 360);
            QVERIFY(!f.dialogs.texts().contains("Gewonnen"));
            QVERIFY(level->Los2->isEnabled());
            QVERIFY(!level->Go.enabled());

            f.dialogs.shown.clear();
            const QString before = level->Los->text();
            f.random.queued = {range - 1, 0, 0}; // a task other than the last
            Fixture::answerRight(level);
            QCOMPARE(f.dialogs.texts(), (QStringList{"Richtig", "Gewonnen"}));
            QCOMPARE(level->Button1->height(), finalBar);
            QVERIFY(!level->Los2->isEnabled());
            QVERIFY(level->Go.enabled());
            QVERIFY(level->Los->text() != before); // a new task even after the win
        }
        {
            // The rival, with the player idle.
            Fixture f;
            TForm6 *level = start(f, range);
            f.advance(qint64(secondsToWin) * 1000 - 1);
            QCOMPARE(level->Button2->height(), (ticksToWin - 1) * step);
            QCOMPARE(level->Button2->height(), 360);
            QVERIFY(f.dialogs.shown.empty());
            f.advance(1);
            QCOMPARE(level->Button2->height(), finalBar);
            QCOMPARE(f.dialogs.texts(), QStringList{"Verloren"});
            QVERIFY(f.visible().contains("Form8"));
        }
    }

    void lossStopsTheRaceAndBringsTheLostScreen()
    {
        Fixture f;
        TForm6 *level = start(f, 100);
        Fixture::type(level->Los2, QStringLiteral("12"));
        // The box stays usable while "Verloren" is open; it is disabled after.
        f.dialogs.whenBox([&](const fake::Box &) {
            [&] {
                QVERIFY(level->Los2->isEnabled());
                QVERIFY(!level->Timer1.enabled());
                QVERIFY(!f.visible().contains("Form8"));
            }();
            return QString();
        });
        f.advance(219000);
        QCOMPARE(f.dialogs.texts(), QStringList{"Verloren"});
        QVERIFY(!level->Los2->isEnabled());
        QVERIFY(!level->Timer1.enabled());
        QVERIFY(!level->Go.enabled());
        QVERIFY(f.visible().contains("Form8"));
        QVERIFY(f.visible().contains("Form6"));

        // Nothing moves or answers any more.
        f.advance(60000);
        Fixture::enter(level->Los2);
        QCOMPARE(f.dialogs.texts(), QStringList{"Verloren"});
        QCOMPARE(level->Button2->height(), 365);
        QCOMPARE(level->Button1->height(), 0);
        QVERIFY(!f.ended());
    }

    void goShowsTheWonScreenOverTheLevel()
    {
        Fixture f;
        TForm6 *level = start(f, 30);
        Fixture::answerRight(level, 37);
        QVERIFY(won(f, level));
        f.advance(1);
        QVERIFY(!f.visible().contains("Form7"));
        f.advance(1);
        QVERIFY(f.visible().contains("Form7"));
        QVERIFY(f.visible().contains("Form6"));
        QVERIFY(!f.visible().contains("Form8"));
        QVERIFY(!f.ended());
    }

    // Which decision comes first when the rival's goal falls inside the boxes
    // of the player's winning answer, or just after them.
    void decidedRaceStaysDecided_data()
    {
        QTest::addColumn<int>("rivalTickAt"); // box index the tick falls in; -1: after the boxes
        QTest::addColumn<int>("answersBefore");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("lost");
        // The rival wins inside "Richtig" of the winning answer; the answer
        // then finds the race lost and does not also win.
        QTest::newRow("inside Richtig") << 0 << 72 << QStringList{"Richtig", "Verloren"} << true;
        // The same inside "Richtig" of an answer that does not yet win.
        QTest::newRow("inside Richtig, not winning") << 0 << 71 << QStringList{"Richtig", "Verloren"} << true;
        // The win is decided before "Gewonnen" shows: the rival's goal inside
        // that box or before Go ticks does not lose.
        QTest::newRow("inside Gewonnen") << 1 << 72 << QStringList{"Richtig", "Gewonnen"} << false;
        QTest::newRow("before Go ticks") << -1 << 72 << QStringList{"Richtig", "Gewonnen"} << false;
    }
    void decidedRaceStaysDecided()
    {
        QFETCH(int, rivalTickAt);
        QFETCH(int, answersBefore);
        QFETCH(QStringList, boxes);
        QFETCH(bool, lost);
        Fixture f;
        TForm6 *level = start(f, 100);
        Fixture::answerRight(level, answersBefore);
        // The rival's bar at 360; its next tick due 3000 ms on, or 1 ms on.
        f.advance(72 * 3000 + (rivalTickAt < 0 ? 2999 : 0));
        QCOMPARE(level->Button2->height(), 360);
        f.dialogs.shown.clear();

        for (int i = 0; i <= rivalTickAt; ++i)
            f.dialogs.whenBox([&f, i, rivalTickAt](const fake::Box &) {
                if (i == rivalTickAt)
                    f.advance(3000);
                return QString();
            });
        Fixture::answerRight(level);
        f.advance(2); // the rival's tick if not yet run, then Go's
        QCOMPARE(level->Button2->height(), 365);
        QCOMPARE(f.dialogs.texts(), boxes);
        QVERIFY(!level->Los2->isEnabled());
        QCOMPARE(f.visible().contains("Form8"), lost);
        QCOMPARE(f.visible().contains("Form7"), !lost);
        QVERIFY(f.visible().contains("Form6"));

        // Later ticks decide nothing, whether or not the screen in front has
        // stopped the timer.
        f.advance(30000);
        QCOMPARE(f.dialogs.texts(), boxes);
    }

    void rivalMovesWhileABoxIsOpen()
    {
        Fixture f;
        TForm6 *level = start(f, 100);
        f.dialogs.whenBox([&](const fake::Box &) {
            f.advance(6000);
            return QString();
        });
        Fixture::answer(level->Los2, 7); // wrong: the task is 0 - 0 + 0
        QCOMPARE(f.dialogs.texts(), QStringList{"Fehler!"});
        QCOMPARE(level->Button2->height(), 10);
        QCOMPARE(level->Button1->height(), 0);
        QCOMPARE(level->Los2->text(), QString());
    }

    void closing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("racing") << "racing";
        QTest::newRow("won") << "won";
        QTest::newRow("lost") << "lost";
    }
    void closing()
    {
        QFETCH(QString, when);
        Fixture f;
        TForm6 *level = start(f, 30);
        if (when == "won") {
            Fixture::answerRight(level, 37);
            f.advance(2);
        } else if (when == "lost") {
            f.advance(148000);
        }
        QVERIFY(!f.ended());
        Fixture::closeBox(level);
        QVERIFY(f.process.ended);
    }

    // Once the race is lost, nothing is left on the level but to leave it:
    // Escape closes it as its close box does, and the game ends. While the
    // race runs, or once it is won, Escape does nothing here.
    void escapeLeavesOnlyALostRace_data() { closing_data(); }
    void escapeLeavesOnlyALostRace()
    {
        QFETCH(QString, when);
        Fixture f;
        TForm6 *level = start(f, 30);
        if (when == "won") {
            Fixture::answerRight(level, 37);
            f.advance(2);
        } else if (when == "lost") {
            f.advance(148000);
            QVERIFY(f.visible().contains("Form8"));
        }
        const QStringList before = f.visible();
        try {
            Fixture::press(level, Qt::Key_Escape);
        } catch (const tk::Halt &) {}
        QCOMPARE(f.process.ended, when == "lost");
        if (when != "lost")
            QCOMPARE(f.visible(), before);
    }

    void windowIsSizeable()
    {
        Fixture f;
        TForm6 *level = start(f);
        QCOMPARE(level->pos(), QPoint(0, 5));
        QCOMPARE(level->size(), QSize(634, 452));
        level->resize(800, 600);
        QCOMPARE(level->size(), QSize(800, 600));
    }
};

QTEST_MAIN(TestLevel3)
#include "test_level3.moc"
