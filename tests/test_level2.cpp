// SPDX-License-Identifier: GPL-3.0-or-later
// Level 2: the three-number tasks, the climb and its step, the goal and the
// hand-over, the rising water and the loss, the password.

#include "components/zahlbox.h"
#include "screens/film2.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"
#include "toolkit/pictures.h"
#include "toolkit/qt_platform.h"

#include <QPaintEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

const QRgb kAqua = qRgb(0, 255, 255);

// Shows the level as the first next-level screen does, with the difficulty
// range in Notiz1 and the outer height the climb step is sized from.
TForm4 *start(Fixture &f, int range = 100, int outerHeight = 485)
{
    f.forms().Form2->Notiz1.Integer1 = range;
    f.forms().Form2->Notiz1.Integer2 = range - 4;
    TForm4 *level = f.forms().Form4;
    f.desktop.outer = outerHeight;
    level->Show();
    return level;
}

QImage picture(TForm4 *level)
{
    return level->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether every pixel of window row y from x0 to x1 (inclusive) is water.
bool allWater(const QImage &image, int y, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x)
        if (image.pixel(x, y) != kAqua)
            return false;
    return true;
}

bool anyWater(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == kAqua)
                return true;
    return false;
}

// Records the rectangles a widget is asked to repaint.
struct PaintLog : QObject {
    QList<QRect> rects;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(event)->rect();
        return false;
    }
};

} // namespace

class TestLevel2 : public QObject {
    Q_OBJECT
private slots:
    void firstTaskIsZeroThenTheRangesApply()
    {
        Fixture f;
        TForm4 *level = start(f);
        // Drawn before the ranges are taken over: all three draws are empty.
        QCOMPARE(level->Los->text(), QStringLiteral("0 - 0 + 0 ="));
        QCOMPARE(level->Los->tag(), 0);
        QCOMPARE(f.random.asked, (std::vector<int>{0, 0, 0}));
        QVERIFY(level->Timer1.enabled());
        QVERIFY(!level->Timer2.enabled());
        QVERIFY(!level->Go.enabled());

        f.random.queued = {17, 23, 9};
        Fixture::answer(level->Los2, 0);
        QCOMPARE(f.dialogs.texts(), QStringList{"Richtig"});
        // Both drawn operands use Integer1, the third half of it.
        QCOMPARE(f.random.asked, (std::vector<int>{0, 0, 0, 100, 100, 50}));
        QCOMPARE(level->Los->text(), QStringLiteral("17 - 23 + 9 ="));
        QCOMPARE(level->Los->tag(), 3);
    }

    void tasksStayInRange_data()
    {
        QTest::addColumn<int>("range");
        QTest::newRow("Leicht") << 30;
        QTest::newRow("schwer") << 100;
        QTest::newRow("Unmöglich") << 200;
    }
    void tasksStayInRange()
    {
        QFETCH(int, range);
        Fixture f;
        TForm4 *level = start(f, range);
        static const QRegularExpression form(QStringLiteral("^(\\d+) - (\\d+) \\+ (\\d+) =$"));
        for (int i = 0; i < 1000; ++i) {
            f.clock.ms += 7;
            level->Rechnen();
            const auto m = form.match(level->Los->text());
            QVERIFY2(m.hasMatch(), qPrintable(level->Los->text()));
            const int a = m.captured(1).toInt();
            const int b = m.captured(2).toInt();
            const int c = m.captured(3).toInt();
            QVERIFY(a < range && b < range && c < range / 2);
            QCOMPARE(level->Los->tag(), a - b + c);
            QVERIFY(level->Los->tag() >= 0);
            QVERIFY(level->Los->tag() <= (range - 1) + (range / 2 - 1));
        }
    }

    void climbStepAndGoal_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("answersToGoal");
        const struct {
            const char *name;
            int range;
            int steps[3];
            int goals[3];
        } levels[] = {
            {"Leicht", 30, {13, 13, 14}, {32, 32, 30}},
            {"schwer", 100, {6, 6, 7}, {70, 70, 60}},
            {"Unmöglich", 200, {3, 4, 4}, {139, 104, 104}},
        };
        const int bands[3][2] = {{455, 479}, {480, 489}, {490, 524}};
        for (const auto &l : levels)
            for (int band = 0; band < 3; ++band)
                for (int h : bands[band])
                    QTest::addRow("%s H %d", l.name, h) << l.range << h << l.steps[band] << l.goals[band];
    }
    void climbStepAndGoal()
    {
        QFETCH(int, range);
        QFETCH(int, outerHeight);
        QFETCH(int, step);
        QFETCH(int, answersToGoal);
        Fixture f;
        TForm4 *level = start(f, range, outerHeight);

        // One right answer lifts the prisoner, his foothold and the task by
        // one step; the answer box and the password button stay.
        Fixture::answerRight(level);
        QCOMPARE(level->Image2->pos(), QPoint(88, 360 - step));
        QCOMPARE(level->Label1->pos(), QPoint(91, 424 - step));
        QCOMPARE(level->Los->pos(), QPoint(282, 429 - step));
        QCOMPARE(level->Los2->pos(), QPoint(152, 424));
        QCOMPARE(level->BitBtn1->pos(), QPoint(408, 224));

        Fixture::answerRight(level, answersToGoal - 2);
        QVERIFY(level->Label1->y() >= 10);
        QVERIFY(!f.dialogs.texts().contains(kNaechsteLevel));
        QVERIFY(level->Los2->isEnabled());
        Fixture::answerRight(level);
        QVERIFY(level->Label1->y() < 10);
        QCOMPARE(f.dialogs.texts().last(), kNaechsteLevel);
        QVERIFY(!level->Los2->isEnabled());
        QVERIFY(level->Go.enabled());
    }

    void outerHeightBeforeTheFirstShowing_data()
    {
        // The step is the outer height over half the range plus 20.
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("step");
        QTest::newRow("range 100") << 100 << 485 / 70;
        // Here a framed height (458 on the offscreen platform) or another
        // caption would give another step.
        QTest::newRow("range 0") << 0 << 485 / 20;
    }
    void outerHeightBeforeTheFirstShowing()
    {
        // The level asks the real desktop before its window appears: no frame
        // is known yet, so the standard caption and frame stand in,
        // 454 + 2 * 4 + 23.
        QFETCH(int, range);
        QFETCH(int, step);
        fake::Kit kit;
        tk::QtDesktop desktop;
        tk::Services services{kit.timers,  kit.dialogs,    kit.media, kit.sound, kit.random,
                              kit.process, kit.dispatcher, desktop,   kit.paper};
        Game game(services);
        TForm4 *level = formsOf(game).Form4;
        QCOMPARE(level->height(), 454);
        formsOf(game).Form2->Notiz1.Integer1 = range;
        level->Show();
        QVERIFY(level->isVisible());
        Moves::answerRight(level);
        QCOMPARE(level->Label1->y(), 424 - step);
    }

    void goalOnSchwerAndHandOver()
    {
        Fixture f;
        TForm4 *level = start(f, 100, 488);
        Fixture::answerRight(level, 69);
        QCOMPARE(level->Label1->y(), 10);
        QCOMPARE(f.dialogs.texts().size(), 69);
        f.dialogs.shown.clear();
        const int reseeds = f.random.reseeds;
        Fixture::answerRight(level);
        QCOMPARE(level->Label1->y(), 4);
        QCOMPARE(level->Image2->y(), 360 - 70 * 6);
        QCOMPARE(f.dialogs.texts(), (QStringList{"Richtig", "Nächste Level"}));
        QVERIFY(!level->Los2->isEnabled());
        QVERIFY(level->Go.enabled());
        QCOMPARE(f.random.reseeds, reseeds + 1); // a new task after the goal too

        f.advance(99);
        QVERIFY(f.visible().contains("Form4"));
        QVERIFY(!f.visible().contains("Form5"));
        f.advance(1);
        QVERIFY(f.visible().contains("Form5"));
        QVERIFY(!f.visible().contains("Form4"));
        QVERIFY(!f.ended());
    }

    void waterRisesAndTheLevelIsLost()
    {
        Fixture f;
        TForm4 *level = start(f);
        const QImage dry = picture(level);

        // Timer1: rows 448 .. 437 of the left column lie below the window.
        f.advance(12 * 400);
        QCOMPARE(level->Image3->oberste(), 437);
        QCOMPARE(picture(level), dry);
        f.advance(400);
        QCOMPARE(level->Image3->oberste(), 436); // window row 453, the bottom one
        QVERIFY(allWater(picture(level), 453, 1, 41));

        // Higher up, where the picture is dry, a row shows as 41 columns of
        // water: the column's last two stay as they were, and so does the rest.
        const int y = 300; // column row 283, drawn by tick 449 - 283
        QVERIFY(!allWater(dry, y, 1, 41));
        f.advance((449 - 283 - 13 - 1) * 400);
        QVERIFY(!allWater(picture(level), y, 1, 41));
        f.advance(400);
        QImage wet = picture(level);
        QVERIFY(allWater(wet, y, 1, 41));
        QVERIFY(allWater(wet, y + 1, 1, 41));
        for (int x : {0, 42, 43})
            QCOMPARE(wet.pixel(x, y), dry.pixel(x, y));
        QCOMPARE(wet.copy(44, 0, 635 - 44, 454), dry.copy(44, 0, 635 - 44, 454));
        QCOMPARE(wet.copy(0, 0, 635, y), dry.copy(0, 0, 635, y));

        // The column is full after 449 ticks; then the main area's timer runs.
        f.advance(179600 - 1 - f.timers.now());
        QVERIFY(level->Timer1.enabled());
        QVERIFY(!level->Timer2.enabled());
        f.advance(1);
        QCOMPARE(level->Image3->oberste(), 0);
        QVERIFY(!level->Timer1.enabled());
        QVERIFY(level->Timer2.enabled());
        wet = picture(level);
        QVERIFY(allWater(wet, 17, 1, 41));
        QCOMPARE(wet.copy(0, 0, 635, 17), dry.copy(0, 0, 635, 17));

        // Timer2: rows 456 .. 454 of the main area lie below the window; the
        // 4th tick paints its bottom row.
        f.advance(3 * 800);
        QCOMPARE(level->Image4->oberste(), 454);
        QCOMPARE(picture(level).copy(44, 0, 635 - 44, 454), dry.copy(44, 0, 635 - 44, 454));
        f.advance(800);
        wet = picture(level);
        QVERIFY(allWater(wet, 453, 48, 632));
        QVERIFY(!allWater(wet, 452, 48, 632));
        QCOMPARE(wet.copy(44, 453, 4, 1), dry.copy(44, 453, 4, 1)); // the line between

        // After the 457th tick, 545.2 s from the showing: "Verloren", the end.
        f.advance(545200 - 1 - f.timers.now());
        QVERIFY(!f.dialogs.texts().contains(kVerloren));
        QVERIFY(!f.ended());
        f.advance(1);
        QCOMPARE(f.dialogs.texts(), QStringList{"Verloren"});
        QCOMPARE(level->Image4->oberste(), 0);
        QVERIFY(!level->Timer2.enabled());
        QVERIFY(f.process.ended);
    }

    void waterStaysThroughRepaintsAndClimbs()
    {
        Fixture f;
        TForm4 *level = start(f, 30);
        f.advance(179600 + 104 * 800); // the main area: water up to window row 353
        QCOMPARE(level->Image4->oberste(), 353);
        Fixture::answerRight(level, 3); // the climbers move in front of the water
        level->repaint();
        // Everywhere in the main area from row 353 down is water, but for the
        // task, the prisoner, his foothold, the answer box and the focus ring
        // around the box, which lie above.
        const QImage wet = picture(level);
        const QRect box = level->Los2->geometry();
        const int ring = tk::FocusRing::kWidth;
        const QRect ringed = box.adjusted(-ring, -ring, ring, ring);
        const QRect climbers = level->Image2->geometry() | level->Label1->geometry();
        const QRect task = level->Los->geometry();
        for (int y = 353; y < 454; ++y)
            for (int x = 48; x <= 632; ++x)
                if (!ringed.contains(x, y) && !climbers.contains(x, y) && !task.contains(x, y)
                    && wet.pixel(x, y) != kAqua)
                    QFAIL(qPrintable(QStringLiteral("dry at %1,%2").arg(x).arg(y)));
        QVERIFY(!anyWater(wet, box.adjusted(1, 1, -1, -1))); // its rounded corners may let water through
        QVERIFY(!anyWater(wet, level->Label1->geometry()));
        QVERIFY(climbers.intersects(QRect(48, 353, 585, 101)));
    }

    // However high the water stands, the task stands on the dry picture and
    // reads at the contrast it has before the flood, and the prisoner and his
    // foothold show in their own colours: each of their pixels is as it is
    // with the water taken away.
    void taskAndClimbersStayAboveTheWater_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("climbs");
        QTest::addColumn<int>("waterRow"); // the main area's highest water row
        QTest::newRow("water at the task's foot") << 100 << 0 << 440;
        QTest::newRow("water through the task") << 100 << 0 << 436;
        QTest::newRow("water just over the task") << 100 << 0 << 428;
        QTest::newRow("water high over the task") << 100 << 0 << 300;
        QTest::newRow("task halfway up, water low") << 100 << 10 << 440;
        QTest::newRow("task climbed into the water") << 100 << 20 << 250;
        QTest::newRow("water nearly full, task high up") << 30 << 25 << 8;
    }

    void taskAndClimbersStayAboveTheWater()
    {
        QFETCH(int, range);
        QFETCH(int, climbs);
        QFETCH(int, waterRow);
        Fixture f;
        TForm4 *level = start(f, range);
        Fixture::answerRight(level, climbs);
        f.advance(179600 + (457 - waterRow) * 800);
        QCOMPARE(level->Image4->oberste(), waterRow);

        const QImage wet = picture(level);
        level->Image3->hide();
        level->Image4->hide();
        const QImage dry = picture(level);
        level->Image3->show();
        level->Image4->show();

        // The text is smoothed, so a pixel counts as the text's where red and
        // green are high and blue is low: at least about three quarters
        // yellow. Drawn over aqua water (full blue) such a pixel stays so.
        const auto yellowish = [](QRgb p, int atLeast, int blueAtMost) {
            return qRed(p) >= atLeast && qGreen(p) >= atLeast && qBlue(p) <= blueAtMost;
        };
        int taskPixels = 0;
        const QRect task = level->Los->geometry() & wet.rect();
        for (int y = task.top(); y <= task.bottom(); ++y)
            for (int x = task.left(); x <= task.right(); ++x)
                if (yellowish(dry.pixel(x, y), 200, 32)) {
                    ++taskPixels;
                    if (!yellowish(wet.pixel(x, y), 180, 80))
                        QFAIL(qPrintable(QStringLiteral("task hidden at %1,%2").arg(x).arg(y)));
                }
        QVERIFY2(taskPixels > 20, qPrintable(QString::number(taskPixels)));

        // The task's ground, its rectangle with the text taken away, is the
        // picture without water, and the text's colour reads against the
        // ground's colour at 4.5:1 or more (yellow on aqua is about 1.2:1).
        // The text is smoothed, so its colour is that of its inked pixels,
        // the ones that stand out most from the ground.
        const QString text = level->Los->text();
        level->Los->setText(QString());
        const QImage ground = picture(level);
        level->Image3->hide();
        level->Image4->hide();
        const QImage dryGround = picture(level);
        level->Image3->show();
        level->Image4->show();
        level->Los->setText(text);
        QList<QRgb> textPixels;
        QList<QRgb> groundPixels;
        for (int y = task.top(); y <= task.bottom(); ++y)
            for (int x = task.left(); x <= task.right(); ++x) {
                groundPixels << ground.pixel(x, y);
                if (wet.pixel(x, y) != ground.pixel(x, y))
                    textPixels << wet.pixel(x, y);
            }
        QVERIFY(textPixels.size() > 20);
        const QRgb groundColour = mostCommon(groundPixels);
        const QRgb ink = *std::max_element(textPixels.cbegin(), textPixels.cend(), [&](QRgb a, QRgb b) {
            return contrast(a, groundColour) < contrast(b, groundColour);
        });
        const double ratio = contrast(ink, groundColour);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        QCOMPARE(ground.copy(task), dryGround.copy(task));

        // Each character has to read where it stands, not only against the
        // colour most of the rectangle has: the picture's light grey pole
        // runs up through the task's column, and yellow on it reads at about
        // 1.7:1. So every fully inked pixel, as the window shows it, is
        // measured against each pixel touching it that carries no yellow at
        // all (the smoothed edge pixels belong to the text).
        const auto carriesYellow = [](QRgb p) { return qRed(p) - qBlue(p) >= 48 && qGreen(p) - qBlue(p) >= 48; };
        double weakest = 100;
        QPoint weakestAt;
        int touching = 0;
        for (int y = task.top(); y <= task.bottom(); ++y)
            for (int x = task.left(); x <= task.right(); ++x) {
                if (!yellowish(wet.pixel(x, y), 200, 32))
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint next(x + dx, y + dy);
                        if (!wet.rect().contains(next) || carriesYellow(wet.pixel(next)))
                            continue;
                        ++touching;
                        const double local = contrast(wet.pixel(x, y), wet.pixel(next));
                        if (local < weakest) {
                            weakest = local;
                            weakestAt = next;
                        }
                    }
            }
        QVERIFY(touching > 20);
        QVERIFY2(weakest >= 4.5,
                 qPrintable(QStringLiteral("%1:1 at %2,%3, ground %4")
                                .arg(weakest)
                                .arg(weakestAt.x())
                                .arg(weakestAt.y())
                                .arg(wet.pixel(weakestAt), 6, 16, QLatin1Char('0'))));

        const QRgb yellow = qRgb(255, 255, 0);
        const QRgb white = qRgb(255, 255, 255);

        // The prisoner's white body and yellow head, and the whole foothold.
        const QRect prisoner = level->Image2->geometry() & wet.rect();
        int prisonerPixels = 0;
        for (int y = prisoner.top(); y <= prisoner.bottom(); ++y)
            for (int x = prisoner.left(); x <= prisoner.right(); ++x)
                if (dry.pixel(x, y) == white || dry.pixel(x, y) == yellow) {
                    ++prisonerPixels;
                    QCOMPARE(wet.pixel(x, y), dry.pixel(x, y));
                }
        QVERIFY(prisonerPixels > 20);
        const QRect foothold = level->Label1->geometry() & wet.rect();
        QCOMPARE(wet.copy(foothold), dry.copy(foothold));
        QVERIFY(!anyWater(wet, foothold));
    }

    void aTickRepaintsOneRow()
    {
        Fixture f;
        TForm4 *level = start(f);
        QVERIFY(QTest::qWaitForWindowExposed(level));
        PaintLog log;
        level->Image3->installEventFilter(&log);
        f.advance(100 * 400);
        QCoreApplication::processEvents();
        log.rects.clear();
        f.advance(400);
        QCoreApplication::processEvents();
        QCOMPARE(log.rects, QList<QRect>{QRect(0, 348, 41, 1)});
    }

    void lossInsideAnOpenBoxEndsTheGame()
    {
        Fixture f;
        TForm4 *level = start(f);
        f.advance(545200 - 50);
        QVERIFY(!f.ended());
        int openUnderVerloren = 0;
        f.dialogs.whenBox([&](const fake::Box &) {
            f.advance(50); // the last water row falls while "Richtig" is open
            return QString();
        });
        f.dialogs.whenBox([&](const fake::Box &) {
            openUnderVerloren = f.dialogs.open;
            return QString();
        });
        const QString task = level->Los->text();
        const int reseeds = f.random.reseeds;
        Fixture::answerRight(level);
        QCOMPARE(f.dialogs.texts(), (QStringList{"Richtig", "Verloren"}));
        QCOMPARE(openUnderVerloren, 2);
        QVERIFY(f.process.ended);
        // The answer check did not go on: no new task.
        QCOMPARE(level->Los->text(), task);
        QCOMPARE(f.random.reseeds, reseeds);
        f.advance(10000);
        QCOMPARE(f.dialogs.texts().size(), 2);
    }

    void handOverHappensOnceThoughAPasswordBoxSpansIt_data()
    {
        QTest::addColumn<bool>("goal"); // reached the goal, or gave the password first
        QTest::newRow("password twice") << false;
        QTest::newRow("goal, then the password") << true;
    }
    void handOverHappensOnceThoughAPasswordBoxSpansIt()
    {
        // Go is enabled, and the password box opened at once: the hand-over
        // ticks while it is open. The right password given there must not
        // start the hand-over again.
        QFETCH(bool, goal);
        Fixture f;
        TForm4 *level = start(f);
        if (goal) {
            while (level->Los2->isEnabled())
                Fixture::answerRight(level);
        } else {
            f.passLevel(2);
        }
        QVERIFY(level->Go.enabled());
        f.dialogs.whenBox([&](const fake::Box &) {
            f.advance(100);
            return kPasswortLevel3;
        });
        level->BitBtn1->click();
        QVERIFY(f.forms().Form5->isVisible() && !level->isVisible());
        QVERIFY(!level->Go.enabled());
        Fixture::closeBox(f.forms().Form5);
        f.advance(60 * 1000);
        QVERIFY(f.forms().Form6->isVisible() && !f.forms().Form5->isVisible());
        QCOMPARE(f.media.log.filter("open").size(), 1);
    }

    void closingTheWindowEndsTheGame()
    {
        Fixture f;
        TForm4 *level = start(f);
        Fixture::closeBox(level);
        QVERIFY(f.process.ended);
    }
};

QTEST_MAIN(TestLevel2)
#include "test_level2.moc"
