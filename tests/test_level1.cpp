// SPDX-License-Identifier: GPL-3.0-or-later
// Level 1: the subtraction tasks, the answer check, the gauge and the goal,
// the ghost and its sound, the password and the hand-over.

#include "components/zahlbox.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/controls.h"
#include "toolkit/pictures.h"

#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// Chooses a difficulty (1 Leicht, 2 schwer, 3 Unmöglich) and presses "OK".
TForm2 *start(Fixture &f, int difficulty = 2)
{
    return Fixture::startLevel1(f.forms(), difficulty);
}

} // namespace

class TestLevel1 : public QObject {
    Q_OBJECT
private slots:
    void difficulty_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("rangeA");
        QTest::addColumn<int>("rangeB");
        QTest::addColumn<int>("goal");
        QTest::addColumn<int>("ghostDraw"); // the n of the ghost roll; 0: no roll
        QTest::newRow("Leicht") << 1 << 30 << 26 << 15 << 0;
        QTest::newRow("schwer") << 2 << 100 << 96 << 50 << 400;
        QTest::newRow("Unmöglich") << 3 << 200 << 196 << 100 << 200;
    }
    void difficulty()
    {
        QFETCH(int, difficulty);
        QFETCH(int, rangeA);
        QFETCH(int, rangeB);
        QFETCH(int, goal);
        QFETCH(int, ghostDraw);
        Fixture f;
        TForm2 *level = start(f, difficulty);
        QCOMPARE(level->Pun->maximum(), goal);
        QCOMPARE(level->Pun->value(), 0);
        // Tasks draw the first number below range A, the second below range B.
        QCOMPARE(std::vector<int>(f.random.asked.begin(), f.random.asked.begin() + 2),
                 (std::vector<int>{rangeA, rangeB}));

        // The ghost roll: 5 chances in n per tick, none while the switch is off.
        f.random.asked.clear();
        f.random.queued = {5};
        f.advance(10000);
        if (ghostDraw == 0) {
            QVERIFY(f.random.asked.empty());
        } else {
            QCOMPARE(f.random.asked, std::vector<int>{ghostDraw});
            QVERIFY(!level->Image2->isVisible());
            f.random.queued = {4};
            f.advance(10000);
            QVERIFY(level->Image2->isVisible());
        }

        // The goal is reached with exactly the goal's right answer.
        Fixture::answerRight(level, goal - 1);
        QCOMPARE(level->Pun->value(), goal - 1);
        QVERIFY(!f.dialogs.texts().contains("Nächste Level"));
        QVERIFY(level->Los2->isEnabled());
        f.dialogs.shown.clear();
        Fixture::answerRight(level);
        QCOMPARE(f.dialogs.texts(), (QStringList{"Richtig", "Nächste Level"}));
        QCOMPARE(level->Pun->value(), goal);
        QVERIFY(!level->Los2->isEnabled());
        QVERIFY(level->Go.enabled());
    }

    void gaugeRepaintsOnEveryStep()
    {
        // One step of 50 is two pixels of a 119-pixel bar: it must be drawn.
        Fixture f;
        TForm2 *level = start(f);
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        QCoreApplication::processEvents();
        level->Pun->installEventFilter(&counter);
        Fixture::answerRight(level);
        QCoreApplication::processEvents();
        QCOMPARE(level->Pun->value(), 1);
        QVERIFY(counter.paints > 0);
        // The bar at its designed place within the control (its ring lies around it).
        const QImage bar = level->grab(TForm2::kOrtPun).toImage();
        QCOMPARE(QColor(bar.pixel(0, 4)), QColor(Qt::black));
        QCOMPARE(QColor(bar.pixel(3, 4)), QColor(128, 128, 128));
    }

    // The gauge stands on the tower's black window and fills in black: at
    // every step from 0 to the goal, on each difficulty, its filled part and
    // the part still to fill are each seen as a shape of their own. Each is
    // a patch of its colour that stays within the bar, of the width its
    // share of the goal gives, and whatever touches it stands out from it at
    // 3:1 or more (as a control's parts must).
    void pointsGaugeIsSeenAtEveryStep_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("goal");
        QTest::newRow("Leicht") << 1 << 15;
        QTest::newRow("schwer") << 2 << 50;
        QTest::newRow("Unmöglich") << 3 << 100;
    }
    void pointsGaugeIsSeenAtEveryStep()
    {
        QFETCH(int, difficulty);
        QFETCH(int, goal);
        Fixture f;
        TForm2 *level = start(f, difficulty);
        const QRect bar = TForm2::kOrtPun;
        const int around = 4; // pixels of the window taken around the bar
        const qreal ratio = level->devicePixelRatioF();
        // A part of the bar from x to x + width (in the window's pixels).
        const auto part = [&](const QImage &shown, int x, int width, const QColor &colour, int step) {
            const QString at = QStringLiteral("step %1 of %2, %3 part").arg(step).arg(goal).arg(colour.name());
            const QPointF middle = QPointF(around + x + width / 2.0, around + bar.height() / 2.0) * ratio;
            const QPoint seed(int(std::floor(middle.x())), int(std::floor(middle.y())));
            const Patch patch = patchAt(shown, seed);
            QVERIFY2(QColor(patch.colour) == colour,
                     qPrintable(at + QStringLiteral(": ") + QColor(patch.colour).name()));
            QVERIFY2(!patch.open, qPrintable(at + QStringLiteral(" runs into the ground around the gauge")));
            QVERIFY2(qAbs(patch.bounds.width() - width * ratio) <= 2
                         && qAbs(patch.bounds.height() - bar.height() * ratio) <= 2,
                     qPrintable(
                         at + QStringLiteral(": %1 x %2 pixels").arg(patch.bounds.width()).arg(patch.bounds.height())));
            QVERIFY2(patch.edge >= 3, qPrintable(at + QStringLiteral(": edge at %1:1").arg(patch.edge)));
        };
        for (int step = 0; step <= goal; ++step) {
            if (step > 0)
                Fixture::answerRight(level);
            QCOMPARE(level->Pun->value(), step);
            const QImage shown = level->grab(bar.adjusted(-around, -around, around, around)).toImage();
            const int filled = bar.width() * step / goal;
            if (filled > 0)
                part(shown, 0, filled, Qt::black, step);
            if (filled < bar.width())
                part(shown, filled, bar.width() - filled, QColor(128, 128, 128), step);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral("Nächste Level"));
    }

    void tasksStayInRange()
    {
        // Every task: a from 0..A-1, b from 0..B-1, b <= a, the answer a - b.
        Fixture f;
        TForm2 *level = start(f, 3);
        static const QRegularExpression form(QStringLiteral("^(\\d+) - (\\d+) =$"));
        for (int i = 0; i < 500; ++i) {
            f.clock.ms += 7;
            level->Rechnen();
            const auto m = form.match(level->Los->text());
            QVERIFY2(m.hasMatch(), qPrintable(level->Los->text()));
            const int a = m.captured(1).toInt();
            const int b = m.captured(2).toInt();
            QVERIFY(a < 200 && b < 196 && b <= a);
            QCOMPARE(level->Los->tag(), a - b);
        }
    }

    void taskLabelFitsTheDifficulty_data()
    {
        // The longest task of each difficulty; only where it does not fit the
        // designed label does the label grow, to the left.
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("longest");
        QTest::addColumn<bool>("designed");
        QTest::newRow("Leicht") << 1 << "29 - 25 =" << true;
        QTest::newRow("schwer") << 2 << "99 - 95 =" << true;
        QTest::newRow("Unmöglich") << 3 << "199 - 195 =" << false;
    }
    void taskLabelFitsTheDifficulty()
    {
        QFETCH(int, difficulty);
        QFETCH(QString, longest);
        QFETCH(bool, designed);
        Fixture f;
        TForm2 *level = start(f, difficulty);
        const QRect los = level->Los->geometry();
        if (designed) {
            QCOMPARE(los, QRect(16, 409, 111, 23));
        } else {
            // Grown to the left, up to the window's edge at most.
            QVERIFY(los.left() < 16 && los.left() >= 0);
            QVERIFY(los.right() >= 16 + 111 - 1);
        }
        level->Los->setText(longest);
        QVERIFY(level->Los->fontMetrics().horizontalAdvance(longest) <= los.width());
        // It never reaches under the answer box.
        QVERIFY(los.right() < level->Los2->geometry().left());
    }

    void rightAnswerIsEmptiedBeforeRichtigWrongOneAfterFehler()
    {
        Fixture f;
        f.random.queued = {9, 2};
        TForm2 *level = start(f);
        QStringList seen;
        auto look = [&](const fake::Box &box) {
            seen << box.text + ":" + level->Los2->text();
            return QString();
        };
        f.dialogs.whenBox(look);
        f.dialogs.whenBox(look);
        Fixture::answer(level->Los2, 7);
        level->Los->setTag(3);
        Fixture::answer(level->Los2, 4);
        QCOMPARE(seen, (QStringList{"Richtig:", "Fehler!:4"}));
        QCOMPARE(level->Los2->text(), QString());
    }

    void otherKeysAndRepeatedEnter()
    {
        Fixture f;
        f.random.queued = {9, 2};
        TForm2 *level = start(f);
        level->Los2->setText(QStringLiteral("3"));
        QTest::keyClick(level->Los2, Qt::Key_Left);
        QTest::keyClick(level->Los2, Qt::Key_Tab);
        QVERIFY(f.dialogs.shown.empty());
        Fixture::enter(level->Los2); // wrong: "Fehler!", box emptied
        Fixture::enter(level->Los2); // empty box: nothing
        QCOMPARE(f.dialogs.texts(), QStringList{"Fehler!"});
    }

    void taskChangesUnderAnOpenBoxAndTypedTextIsKept()
    {
        Fixture f;
        f.random.queued = {9, 2};
        TForm2 *level = start(f);
        // The ghost comes during "Fehler!" and changes the task; what the
        // player types next is checked against the new task.
        f.dialogs.whenBox([&](const fake::Box &) {
            f.random.queued = {0, 40, 10};
            f.advance(10000);
            return QString();
        });
        Fixture::answer(level->Los2, 1);
        QVERIFY(level->Image2->isVisible());
        QCOMPARE(level->Los->text(), QStringLiteral("40 - 10 ="));
        Fixture::type(level->Los2, QStringLiteral("3"));
        f.random.queued = {399, 60, 30};
        f.advance(10000); // no new ghost; Timer2: the ghost goes, the task changes again
        QCOMPARE(level->Los->text(), QStringLiteral("60 - 30 ="));
        QCOMPARE(level->Los2->text(), QStringLiteral("3"));
        Fixture::typeAndEnter(level->Los2, QStringLiteral("0"));
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral("Richtig"));
    }

    void ghostComesAndGoes()
    {
        Fixture f;
        TForm2 *level = start(f);
        QVERIFY(!level->Timer2.enabled());
        f.advance(9999);
        QVERIFY(f.sound.log.isEmpty());
        // Appearance: the ghost shows, Timer2 starts, the sound loops, a new task.
        f.random.queued = {4, 30, 20};
        f.advance(1);
        QVERIFY(level->Image2->isVisible());
        QVERIFY(level->Timer2.enabled());
        QCOMPARE(f.sound.log, QStringList{"loop 2.wav"});
        QCOMPARE(level->Los->text(), QStringLiteral("30 - 20 ="));

        // Ten seconds on the ghost comes again and Timer2, which kept its
        // rhythm, ends it right after: new task, sound stopped, ghost gone.
        f.random.queued = {0, 50, 40, 41, 1};
        f.advance(10000);
        QCOMPARE(f.sound.log, (QStringList{"loop 2.wav", "loop 2.wav", "stop"}));
        QCOMPARE(level->Los->text(), QStringLiteral("41 - 1 ="));
        QVERIFY(!level->Image2->isVisible());

        // Timer2 is never disabled: it keeps changing the task, ghost or not.
        for (int i = 0; i < 5; ++i) {
            f.random.queued = {399, 70 + i, 3};
            f.advance(10000);
            QCOMPARE(level->Los->text(), QStringLiteral("%1 - 3 =").arg(70 + i));
            QVERIFY(level->Timer2.enabled());
            QVERIFY(!level->Image2->isVisible());
        }
        QCOMPARE(f.sound.log.size(), 3 + 5);
    }

    void ghostSwitchOffNeverRolls()
    {
        Fixture f;
        TForm2 *level = start(f, 1);
        const size_t asked = f.random.asked.size();
        f.advance(60 * 60 * 1000);
        QCOMPARE(f.random.asked.size(), asked);
        QVERIFY(!level->Image2->isVisible());
        QVERIFY(!level->Timer2.enabled());
        QVERIFY(f.sound.log.isEmpty());
    }

    void passwordAfterTheGoalChangesNothing()
    {
        Fixture f;
        TForm2 *level = start(f, 1);
        Fixture::answerRight(level, 14);
        f.advance(150);
        f.dialogs.whenBox([&](const fake::Box &) {
            f.advance(40); // Richtig
            return QString();
        });
        Fixture::answerRight(level); // the goal: Go starts after "Nächste Level"
        f.advance(100);
        f.passLevel(1);
        f.advance(99);
        QCOMPARE(f.visible(), QStringList{"Form2"}); // Go's rhythm was not restarted
        f.advance(1);
        QCOMPARE(f.visible(), QStringList{"Form3"});
    }

    void closingEndsTheGame_data()
    {
        // Closing the window outside the hand-over, also in the 200 ms
        // between a right password and Go's first tick.
        QTest::addColumn<bool>("password");
        QTest::newRow("during play") << false;
        QTest::newRow("before the hand-over") << true;
    }
    void closingEndsTheGame()
    {
        QFETCH(bool, password);
        Fixture f;
        TForm2 *level = start(f);
        if (password) {
            f.passLevel(1);
            f.advance(199);
        }
        Fixture::closeBox(level);
        QVERIFY(f.process.ended);
    }

    void handOverOnlyHidesAndKeepsRaisingTheNextScreen()
    {
        Fixture f;
        TForm2 *level = start(f);
        f.passLevel(1);
        f.advance(200);
        QCOMPARE(level->Go.tag(), 30);
        QCOMPARE(f.visible(), QStringList{"Form3"});
        f.advance(2000); // Go goes on ticking while the next screen is open
        QVERIFY(level->Go.enabled());
        QCOMPARE(f.visible(), QStringList{"Form3"});
        QVERIFY(!f.ended());
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
    }

    void resizingIsRefused()
    {
        Fixture f;
        TForm2 *level = start(f);
        level->resize(800, 600);
        QCOMPARE(level->size(), QSize(640, 456));
        QCOMPARE(level->pos(), QPoint(0, 0));
    }
};

QTEST_MAIN(TestLevel1)
#include "test_level1.moc"
