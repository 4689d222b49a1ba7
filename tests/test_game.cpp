// SPDX-License-Identifier: GPL-3.0-or-later
// The whole game in virtual time: from the settings window to the won and to
// the lost screen on each difficulty, through answers and through passwords,
// checking on the way which windows show and which timers run.

#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/controls.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestGame : public QObject {
    Q_OBJECT
private slots:
    void playThrough_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<bool>("passwords");
        QTest::addColumn<bool>("win");
        for (int d = 1; d <= 3; ++d)
            for (bool passwords : {false, true})
                for (bool win : {true, false})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                                 .arg(QStringList{"Leicht", "schwer", "Unmöglich"}[d - 1],
                                                      passwords ? "passwords" : "answers", win ? "won" : "lost")))
                        << d << passwords << win;
    }
    void playThrough()
    {
        QFETCH(int, difficulty);
        QFETCH(bool, passwords);
        QFETCH(bool, win);
        Fixture f;
        const Forms &w = f.forms();

        // "OK" starts the ghost timer, shows level 1 and hides the settings.
        Fixture::startLevel1(w, difficulty);
        QCOMPARE(f.visible(), QStringList{"Form2"});
        QVERIFY(w.Form2->Timer1.enabled());

        // The goal or the password, then Go's tick shows the first
        // next-level screen (which stops the ghost timer) and hides level 1.
        if (passwords) {
            f.passLevel(1);
            QVERIFY(w.Form2->Los2->isEnabled());
        } else {
            const int toGoal[] = {15, 50, 100};
            QCOMPARE(f.answerRightUntil(1, "Nächste Level"), toGoal[difficulty - 1]);
            QVERIFY(!w.Form2->Los2->isEnabled());
        }
        QVERIFY(w.Form2->Go.enabled());
        f.advance(200);
        QCOMPARE(f.visible(), QStringList{"Form3"});
        QVERIFY(!w.Form2->Timer1.enabled());
        QCOMPARE(w.Form2->Go.tag(), 30);
        f.advance(1000); // Go goes on raising it; the clip opens once
        QCOMPARE(f.media.log.filter("open").size(), 1);

        // Closing the clip stops Go, shows level 2 and hides the clip.
        w.Form3->SpeedButton1->click();
        QVERIFY(!w.Form2->Go.enabled());
        QCOMPARE(f.visible(), QStringList{"Form4"});
        QVERIFY(w.Form4->Timer1.enabled());

        // The goal or the password; 100 ms later the second next-level
        // screen stops the water and Go, and level 2 is hidden.
        if (passwords) {
            f.passLevel(2);
        } else {
            // The level reads its outer height before the window is framed:
            // the client's 454 with the standard caption and frame, 485.
            // The climb steps are 13, 6 and 4 pixels.
            const int toGoal[] = {32, 70, 104};
            QCOMPARE(f.answerRightUntil(2, "Nächste Level"), toGoal[difficulty - 1]);
            QVERIFY(!w.Form4->Los2->isEnabled());
        }
        f.advance(100);
        QCOMPARE(f.visible(), QStringList{"Form5"});
        QVERIFY(!w.Form4->Timer1.enabled() && !w.Form4->Timer2.enabled() && !w.Form4->Go.enabled());
        QCOMPARE(f.media.log.filter("open").last(), QStringLiteral("open 3.avi"));

        // Closing the second clip shows level 3 and the rival starts.
        Fixture::closeBox(w.Form5);
        QCOMPARE(f.visible(), QStringList{"Form6"});
        QVERIFY(w.Form6->Timer1.enabled());

        if (win) {
            // "Gewonnen", then Go shows the won screen over level 3.
            const int toWin[] = {37, 73, 121};
            QCOMPARE(f.answerRightUntil(3, "Gewonnen"), toWin[difficulty - 1]);
            f.advance(2);
            QCOMPARE(f.visible(), (QStringList{"Form6", "Form7"}));
            QVERIFY(!w.Form6->Timer1.enabled() && !w.Form6->Go.enabled());
            QCOMPARE(f.media.log.filter("open").last(), QStringLiteral("open 5.avi"));
            f.advance(10 * 60 * 1000);
            QVERIFY(!f.dialogs.texts().contains("Verloren"));
            // Closing the won screen ends the game.
            w.Form7->SpeedButton1->click();
            QVERIFY(f.process.ended);
            return;
        }

        // The rival wins: "Verloren", the box is disabled and the lost
        // screen shows over level 3.
        f.advance(10 * 60 * 1000);
        QCOMPARE(f.dialogs.texts().filter("Verloren").size(), 1);
        QCOMPARE(f.visible(), (QStringList{"Form6", "Form8"}));
        QVERIFY(!w.Form6->Los2->isEnabled());
        QVERIFY(!w.Form6->Timer1.enabled() && !w.Form6->Go.enabled());
        QCOMPARE(f.media.log.filter("open").last(), QStringLiteral("open 4.avi"));

        // Closing the lost screen only hides it; level 3 takes no answers
        // and nothing more happens there.
        w.Form8->SpeedButton1->click();
        QCOMPARE(f.visible(), QStringList{"Form6"});
        QVERIFY(!f.ended());
        const auto boxes = f.dialogs.shown.size();
        Fixture::typeAndEnter(w.Form6->Los2, QStringLiteral("1"));
        f.advance(10 * 60 * 1000);
        QCOMPARE(f.dialogs.shown.size(), boxes);
        QVERIFY(!f.ended());

        // Closing level 3 ends the game.
        Fixture::closeBox(w.Form6);
        QVERIFY(f.process.ended);
    }

    void losingLevel2EndsTheGameWithoutTheLostScreen()
    {
        Fixture f;
        const Forms &w = f.forms();
        w.Form1->BitBtn1->click();
        f.passLevel(1);
        f.advance(200);
        Fixture::closeBox(w.Form3);
        f.advance(545200);
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral("Verloren"));
        QVERIFY(f.process.ended);
        QVERIFY(!w.Form8->isVisible());
    }

    void missingClipsDoNotStopTheGame()
    {
        // Without any clip every cut-scene reports its failed open once and
        // the game goes on to the end as with the clips.
        Fixture f;
        const Forms &w = f.forms();
        for (const char *clip : {"1.avi", "3.avi", "5.avi", "4.avi"})
            f.media.failing[clip] = QStringLiteral("Die Datei fehlt");
        w.Form1->BitBtn1->click();
        f.passLevel(1);
        f.advance(1000);
        Fixture::closeBox(w.Form3);
        f.passLevel(2);
        f.advance(100);
        Fixture::closeBox(w.Form5);
        f.answerRightUntil(3, "Gewonnen");
        f.advance(2);
        QCOMPARE(f.visible(), (QStringList{"Form6", "Form7"}));
        QCOMPARE(f.dialogs.texts().filter("Die Datei fehlt.").size(), 3);
        Fixture::closeBox(w.Form7);
        QVERIFY(f.process.ended);
    }
};

QTEST_MAIN(TestGame)
#include "test_game.moc"
