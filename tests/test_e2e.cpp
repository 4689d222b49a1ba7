// SPDX-License-Identifier: GPL-3.0-or-later
// The real wiring: Qt timers and real modal boxes, played from "OK" to the won
// screen with both passwords and quick answers on level 3. Only the clips,
// the sound and the process end are doubles. The boxes are answered by a
// watcher that looks for the open modal box, as a quick player would.

#include "app/game.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fakes.h"
#include "toolkit/dispatcher.h"
#include "toolkit/qt_platform.h"
#include "toolkit/random.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// Closes every modal box that opens: message boxes with their OK button,
// password boxes with the next queued text and "OK".
class BoxWatcher : public QObject {
public:
    BoxWatcher()
    {
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(5);
    }
    QStringList texts;
    QStringList titles;
    QStringList passwords;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (!box->isVisible())
                return;
            texts << box->text();
            titles << box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            if (!input->isVisible())
                return;
            texts << input->windowTitle();
            input->setTextValue(passwords.isEmpty() ? QString() : passwords.takeFirst());
            input->accept();
        }
    }
    QTimer poll_;
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void okToWonWithPasswordsAndQuickAnswers()
    {
        tk::QtTimerEngine timers;
        tk::QtDialogs dialogs;
        fake::Media media;
        fake::Sound sound;
        tk::SystemClock clock;
        tk::LcgRandom random(clock);
        fake::Process process;
        tk::Dispatcher dispatcher(dialogs);
        tk::QtDesktop desktop;
        tk::Services services{timers, dialogs, media, sound, random, process, dispatcher, desktop};
        Game game(services);
        const Forms &w = game.forms();
        BoxWatcher watcher;
        watcher.passwords = {QStringLiteral("rote Laterne"), QStringLiteral("Kerzen am Fels")};

        game.start();
        QTest::mouseClick(w.Form1->RB1, Qt::LeftButton); // "Leicht"
        w.Form1->BitBtn1->click();
        QVERIFY(w.Form2->isVisible());

        w.Form2->SpeedButton2->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.Form3->isVisible() && !w.Form2->isVisible(), 5000);
        w.Form3->SpeedButton1->click();
        QVERIFY(w.Form4->isVisible());
        QVERIFY(!w.Form3->isVisible());

        w.Form4->BitBtn1->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.Form5->isVisible() && !w.Form4->isVisible(), 5000);
        w.Form5->SpeedButton1->click();
        QVERIFY(w.Form6->isVisible());

        for (int i = 0; i < 37; ++i) {
            QVERIFY(w.Form6->Los2->isEnabled());
            w.Form6->Los2->setText(QString::number(w.Form6->Los->tag()));
            QTest::keyPress(w.Form6->Los2, Qt::Key_Return);
            QTest::keyRelease(w.Form6->Los2, Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.Form7->isVisible(), 5000);
        QVERIFY(w.Form6->isVisible());
        QVERIFY(!w.Form6->Timer1.enabled());
        QCOMPARE(watcher.texts.count("Richtig"), 37);
        QCOMPARE(watcher.texts.count("Gewonnen"), 1);
        QCOMPARE(watcher.texts.count("Passwort"), 2);
        QVERIFY(!watcher.texts.contains("Verloren"));
        QVERIFY(!watcher.texts.contains("Fehler!"));
        QCOMPARE(watcher.titles.count("Die Velk!"), watcher.titles.size());
        QCOMPARE(media.log.filter("open"), (QStringList{"open 1.avi", "open 3.avi", "open 5.avi"}));

        w.Form7->SpeedButton1->click();
        QVERIFY(process.ended);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
