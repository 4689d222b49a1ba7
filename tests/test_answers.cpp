// SPDX-License-Identifier: GPL-3.0-or-later
// The answer check of the three levels: what a typed answer brings (the
// boxes, a step of progress, a new task) and what stays in the box.

#include "components/zahlbox.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/controls.h"

#include <QPushButton>
#include <QTest>

namespace {

// A level's task as the given draws make it.
struct Task {
    QList<int> draws;
    QString text;
};

// The task each level is given for the test (its answer in the comment),
// and the one that follows a right answer.
const Task kTask[]
    = {{}, {{9, 2}, "9 - 2 ="} /* 7 */, {{17, 23, 9}, "17 - 23 + 9 ="} /* 3 */, {{9, 2, 3}, "9 - 2 + 3 ="} /* 10 */};
const Task kNext[] = {{}, {{5, 3}, "5 - 3 ="}, {{5, 1, 0}, "5 - 1 + 0 ="}, {{50, 40, 1}, "50 - 40 + 1 ="}};

// Level n on "schwer" with its task of the test.
Level levelWithTask(Fixture &f, int n)
{
    if (n == 1) // the first task is drawn as level 1 shows
        f.random.queued.assign(kTask[1].draws.begin(), kTask[1].draws.end());
    const Level level = reachLevel(f, n, 2);
    f.random.queued.assign(kTask[n].draws.begin(), kTask[n].draws.end());
    if (n == 2)
        f.forms().Form4->Rechnen();
    else if (n == 3)
        f.forms().Form6->NeueAufgabe();
    f.dialogs.shown.clear(); // the password boxes on the way
    return level;
}

// What a right answer moves on: level 1's points, the top of level 2's
// foothold, the height of level 3's bar.
int progress(const Forms &w, int n)
{
    switch (n) {
    case 1:
        return w.Form2->Pun->value();
    case 2:
        return w.Form4->Label1->y();
    default:
        return w.Form6->Button1->height();
    }
}

const tk::Timer &go(const Forms &w, int n)
{
    switch (n) {
    case 1:
        return w.Form2->Go;
    case 2:
        return w.Form4->Go;
    default:
        return w.Form6->Go;
    }
}

} // namespace

class TestAnswers : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        // Typed text, then the boxes, the progress and what is left in the box.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("left");
        const QStringList richtig{"Richtig"}, fehler{"Fehler!"};
        const auto notInteger = [](const QString &text) {
            return QStringList{QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text)};
        };
        // Level 1: 9 - 2 = 7; a right answer is a point.
        QTest::newRow("level 1, right") << 1 << "7" << richtig << 1 << "";
        QTest::newRow("level 1, leading zeros") << 1 << "007" << richtig << 1 << "";
        QTest::newRow("level 1, wrong") << 1 << "8" << fehler << 0 << "";
        QTest::newRow("level 1, largest number") << 1 << "2147483647" << fehler << 0 << "";
        QTest::newRow("level 1, empty") << 1 << "" << QStringList{} << 0 << "";
        QTest::newRow("level 1, comma") << 1 << "7,0" << notInteger("7,0") << 0 << "7,0";
        QTest::newRow("level 1, comma only") << 1 << "," << notInteger(",") << 0 << ",";
        QTest::newRow("level 1, too large") << 1 << "2147483648" << notInteger("2147483648") << 0 << "2147483648";
        // Level 2: 17 - 23 + 9 = 3; a right answer climbs one step of 6.
        QTest::newRow("level 2, right") << 2 << "3" << richtig << 424 - 6 << "";
        QTest::newRow("level 2, leading zeros") << 2 << "003" << richtig << 424 - 6 << "";
        QTest::newRow("level 2, wrong") << 2 << "4" << fehler << 424 << "";
        QTest::newRow("level 2, empty") << 2 << "" << QStringList{} << 424 << "";
        QTest::newRow("level 2, comma") << 2 << "3,0" << notInteger("3,0") << 424 << "3,0";
        QTest::newRow("level 2, too large") << 2 << "2147483648" << notInteger("2147483648") << 424 << "2147483648";
        // Level 3: 9 - 2 + 3 = 10; a right answer grows the bar by 5.
        QTest::newRow("level 3, right") << 3 << "10" << richtig << 5 << "";
        QTest::newRow("level 3, leading zero") << 3 << "010" << richtig << 5 << "";
        QTest::newRow("level 3, wrong") << 3 << "11" << fehler << 0 << "";
        QTest::newRow("level 3, empty") << 3 << "" << QStringList{} << 0 << "";
        QTest::newRow("level 3, comma") << 3 << "10,0" << notInteger("10,0") << 0 << "10,0";
    }
    void answers()
    {
        QFETCH(int, level);
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        QFETCH(int, progress);
        QFETCH(QString, left);
        Fixture f;
        const Level l = levelWithTask(f, level);
        QCOMPARE(l.task->text(), kTask[level].text);
        const int before = ::progress(f.forms(), level);
        f.random.queued.assign(kNext[level].draws.begin(), kNext[level].draws.end());

        QCOMPARE(Fixture::typeAndEnter(l.box, typed), typed);
        QCOMPARE(f.dialogs.texts(), boxes);
        QCOMPARE(::progress(f.forms(), level), progress);
        QCOMPARE(l.box->text(), left);
        const bool right = boxes == QStringList{"Richtig"};
        QCOMPARE(right, progress != before);
        QCOMPARE(l.task->text(), right ? kNext[level].text : kTask[level].text);
        QVERIFY(l.box->isEnabled());
        QVERIFY(!go(f.forms(), level).enabled());
        if (!boxes.isEmpty())
            QCOMPARE(f.dialogs.shown.front().kind, left.isEmpty() ? fake::Box::Message : fake::Box::Error);
    }
};

QTEST_MAIN(TestAnswers)
#include "test_answers.moc"
