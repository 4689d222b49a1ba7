// SPDX-License-Identifier: GPL-3.0-or-later
// The password buttons of levels 1 and 2: the box they open, the one exact
// text each takes, and the hand-over to the next-level window it starts.

#include "components/zahlbox.h"
#include "screens/gefangen.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/timer.h"

#include <QPushButton>
#include <QTest>

namespace {

// Level n's hand-over timer.
const tk::Timer &go(const Forms &w, int n)
{
    return n == 1 ? w.Form2->Go : w.Form4->Go;
}

// The password with the case of its first letter turned.
QString otherCase(const QString &password)
{
    const QChar first = password.at(0);
    return (first.isUpper() ? first.toLower() : first.toUpper()) + password.mid(1);
}

} // namespace

class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    void password_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("answers");  // right answers before the button
        QTest::addColumn<qint64>("after"); // ms of play before the button
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        for (int n : {1, 2}) {
            const QString &right = passwordAfter(n);
            const int a = n == 1 ? 0 : 5;
            QTest::addRow("level %d, exact", n) << n << a << qint64(0) << right << true;
            QTest::addRow("level %d, case", n) << n << a << qint64(0) << otherCase(right) << false;
            QTest::addRow("level %d, trailing blank", n) << n << a << qint64(0) << right + QStringLiteral(" ") << false;
            QTest::addRow("level %d, leading blank", n) << n << a << qint64(0) << QStringLiteral(" ") + right << false;
            QTest::addRow("level %d, cancelled", n) << n << a << qint64(0) << QString() << false;
            QTest::addRow("level %d, the other level's", n) << n << a << qint64(0) << passwordAfter(3 - n) << false;
        }
        QTest::newRow("level 2, exact, water in the main area") << 2 << 5 << qint64(400000) << passwordAfter(2) << true;
    }
    void password()
    {
        QFETCH(int, level);
        QFETCH(int, answers);
        QFETCH(qint64, after);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Fixture f;
        const Level l = reachLevel(f, level, 2); // schwer
        const QString here = l.form->objectName();
        const QString next = level == 1 ? QStringLiteral("Form3") : QStringLiteral("Form5");
        Fixture::answerRight(l, answers);
        f.advance(after);
        f.dialogs.shown.clear();

        f.dialogs.answerInput(typed);
        l.password->click();
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        const fake::Box &box = f.dialogs.shown.front();
        QCOMPARE(box.kind, fake::Box::Input);
        QCOMPARE(box.caption, QStringLiteral("Passwort"));
        QCOMPARE(box.text, kPasswortFrage); // the same prompt on both levels
        QCOMPARE(box.defaultText, QString());
        QCOMPARE(go(f.forms(), level).enabled(), accepted);
        QVERIFY(l.box->isEnabled());

        // Go's first tick: 200 ms on level 1, 100 ms on level 2.
        f.advance(level == 1 ? 200 : 100);
        QCOMPARE(f.visible(), QStringList{accepted ? next : here});
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QVERIFY(l.box->isEnabled());
        QVERIFY(!f.ended());
    }
};

QTEST_MAIN(TestPasswords)
#include "test_passwords.moc"
