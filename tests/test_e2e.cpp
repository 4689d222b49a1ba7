// SPDX-License-Identifier: GPL-3.0-or-later
// The real wiring: Qt timers and real modal boxes, played from "OK" to the won
// screen with both passwords and quick answers on level 3, once by clicks and
// once with the keyboard alone, and with the keyboard alone on to the
// certificate saved as a PDF file. Only the clips, the sound and the process
// end are doubles (and the documents and settings folders temporary ones). The boxes are answered by a watcher that looks for the open
// modal box, as a quick player would.

#include "app/game.h"
#include "components/zahlbox.h"
#include "screens/ehrenurkunde.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "tests/support/pdf_text.h"
#include "toolkit/qt_paper.h"
#include "toolkit/qt_services.h"
#include "toolkit/controls.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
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

// A key pressed and released where the keyboard focus is, as the player's
// keyboard delivers it; false when nothing has the focus.
bool key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return false;
    QTest::keyClick(target, Qt::Key(k), modifiers);
    return true;
}

bool typed(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return false;
    QTest::keyClicks(target, text);
    return true;
}

// Answers every modal box from the keyboard: Enter on a message box, the
// next queued password typed and Enter on a password box, or Escape there
// for a null one. It waits until the box has the focus, as keys go nowhere
// else.
class KeyWatcher : public QObject {
public:
    KeyWatcher()
    {
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(5);
    }
    QStringList texts;
    QStringList passwords;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *focus = QApplication::focusWidget();
        if (!modal || !modal->isVisible() || !focus || focus->window() != modal)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            texts << box->text();
        } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            texts << input->windowTitle();
            const QString next = passwords.isEmpty() ? QString() : passwords.takeFirst();
            if (next.isNull()) {
                key(Qt::Key_Escape);
                return;
            }
            typed(next);
        }
        key(Qt::Key_Return);
    }
    QTimer poll_;
};

// The game on real Qt timers, boxes and windows, with its clips, its sound
// and the end of the process recorded.
struct RealGame {
    fake::Media media;
    fake::Sound sound;
    fake::Process process;
    tk::QtServices real{{.media = &media, .sound = &sound, .process = &process}};
    Game game{real.services()};
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void okToWonWithPasswordsAndQuickAnswers()
    {
        RealGame g;
        const Forms w = formsOf(g.game);
        BoxWatcher watcher;
        watcher.passwords = {kPasswortLevel2, kPasswortLevel3};

        g.game.start();
        Moves::startLevel1(w, 1); // "Leicht"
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
            Moves::answerRight(w.Form6);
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
        QCOMPARE(g.media.log.filter("open"), (QStringList{"open 1.avi", "open 3.avi", "open 5.avi"}));

        w.Form7->SpeedButton1->click();
        QVERIFY(g.process.ended);
    }

    void keyboardAloneFromSettingsToWon()
    {
        RealGame g;
        const Forms w = formsOf(g.game);
        KeyWatcher watcher;
        watcher.passwords = {QString(), kPasswortLevel2, QString(), kPasswortLevel3};
        auto active = [](QWidget *window) { return QApplication::activeWindow() == window; };

        // Settings: Tab to the checked difficulty, arrow to "Leicht", Enter.
        g.game.start();
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form1), 5000);
        QVERIFY(key(Qt::Key_Tab));
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form1->RB2);
        QVERIFY(key(Qt::Key_Left));
        QVERIFY(w.Form1->RB1->isChecked());
        QVERIFY(key(Qt::Key_Return));

        // Level 1: Tab to "Passwort", Space, and Escape on the password box:
        // the keyboard is back in the answer box. Two answers typed, then
        // Tab to "Passwort" and Space.
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form2) && QApplication::focusWidget() == w.Form2->Los2, 5000);
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form2->SpeedButton2);
        QVERIFY(key(Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form2) && QApplication::focusWidget() == w.Form2->Los2, 5000);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(typed(QString::number(w.Form2->Los->tag())));
            QVERIFY(key(Qt::Key_Return));
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w.Form2->Los2, 5000);
        }
        QCOMPARE(w.Form2->Pun->value(), 2);
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form2->SpeedButton2);
        QVERIFY(key(Qt::Key_Space));

        // The first clip: Escape leads on to level 2.
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form3) && !w.Form2->isVisible(), 5000);
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(!w.Form3->isVisible());

        // Level 2: Alt+P and Escape, then Tab to "Passwort" and Enter.
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form4) && QApplication::focusWidget() == w.Form4->Los2, 5000);
        QVERIFY(key(Qt::Key_P, Qt::AltModifier));
        QCOMPARE(watcher.texts.count("Passwort"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form4) && QApplication::focusWidget() == w.Form4->Los2, 5000);
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form4->BitBtn1);
        QVERIFY(key(Qt::Key_Return));

        // The second clip: Enter and Space do nothing until Tab has reached
        // the eject button; then Enter presses it.
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form5) && !w.Form4->isVisible(), 5000);
        QCOMPARE(QApplication::focusWidget(), w.Form5);
        QVERIFY(key(Qt::Key_Return));
        QVERIFY(key(Qt::Key_Space));
        QVERIFY(w.Form5->isVisible());
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form5->SpeedButton1);
        QVERIFY(key(Qt::Key_Return));

        // Level 3: every answer typed, until the won screen.
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form6) && QApplication::focusWidget() == w.Form6->Los2, 5000);
        for (int i = 0; i < 37; ++i) {
            QVERIFY(typed(QString::number(w.Form6->Los->tag())));
            QVERIFY(key(Qt::Key_Return));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == w.Form6->Los2 || w.Form7->isVisible(), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form7), 5000);
        QCOMPARE(watcher.texts.count("Richtig"), 39);
        QCOMPARE(watcher.texts.count("Passwort"), 4);
        QCOMPARE(watcher.texts.count("Gewonnen"), 1);
        QVERIFY(!watcher.texts.contains("Fehler!"));
        QVERIFY(!watcher.texts.contains("Verloren"));
        QCOMPARE(g.media.log.filter("open"), (QStringList{"open 1.avi", "open 3.avi", "open 5.avi"}));

        // The won screen: Escape ends the game.
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(g.process.ended);
    }

    // A child who wins on "Leicht" opens the certificate with Tab and Enter,
    // types a name and saves it as a PDF file, all from the keyboard; then
    // Escape twice ends the game.
    void keyboardAloneToTheCertificate()
    {
        QTemporaryDir dokumente;
        QVERIFY(dokumente.isValid());
        fake::Media media;
        fake::Sound sound;
        fake::Process process;
        tk::QtPaper paper(dokumente.path(), dokumente.filePath(QStringLiteral("velk.conf")));
        tk::QtServices real{{.media = &media, .sound = &sound, .process = &process, .paper = &paper}};
        Game game{real.services()};
        const Forms w = formsOf(game);
        KeyWatcher watcher;
        watcher.passwords = {kPasswortLevel2, kPasswortLevel3};
        auto active = [](QWidget *window) { return QApplication::activeWindow() == window; };

        // "Leicht", both levels skipped by Alt+P, level 3 answered.
        game.start();
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form1), 5000);
        QVERIFY(key(Qt::Key_Tab));
        QVERIFY(key(Qt::Key_Tab));
        QVERIFY(key(Qt::Key_Left));
        QVERIFY(key(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form2) && QApplication::focusWidget() == w.Form2->Los2, 5000);
        QVERIFY(key(Qt::Key_P, Qt::AltModifier));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form3), 5000);
        QVERIFY(key(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form4) && QApplication::focusWidget() == w.Form4->Los2, 5000);
        QVERIFY(key(Qt::Key_P, Qt::AltModifier));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form5), 5000);
        QVERIFY(key(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form6) && QApplication::focusWidget() == w.Form6->Los2, 5000);
        int richtige = 0;
        while (!w.Form7->isVisible() && richtige < 100) {
            QVERIFY(typed(QString::number(w.Form6->Los->tag())));
            QVERIFY(key(Qt::Key_Return));
            ++richtige;
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == w.Form6->Los2 || w.Form7->isVisible(), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form7), 5000);

        // Tab past the eject button to "Urkunde", Enter: the certificate,
        // with the keyboard in its name box.
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form7->SpeedButton1);
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), w.Form7->UrkundeKnopf);
        QVERIFY(key(Qt::Key_Return));
        Ehrenurkunde *u = w.Form7->urkunde();
        QVERIFY(u);
        QTRY_VERIFY_WITH_TIMEOUT(active(u) && QApplication::focusWidget() == u->Name, 5000);
        QVERIFY(typed(QStringLiteral("Lena")));
        QVERIFY(key(Qt::Key_Tab));
        QVERIFY(key(Qt::Key_Tab));
        QCOMPARE(QApplication::focusWidget(), u->Speichern);
        QVERIFY(key(Qt::Key_Return));
        const QString datei = dokumente.filePath(QStringLiteral("Urkunde.pdf"));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.texts.contains("Die Urkunde ist gespeichert:\n" + datei), 5000);
        QFile pdf(datei);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QStringList texts = readPdf(pdf.readAll()).texts;
        QVERIFY2(texts.contains("Lena") && texts.contains("Leicht") && texts.contains(QString::number(richtige)),
                 qPrintable(texts.join(" | ")));
        QVERIFY(!process.ended);

        // Escape closes the certificate; Escape on the won screen ends the game.
        QTRY_VERIFY_WITH_TIMEOUT(active(u), 5000);
        QVERIFY(key(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(active(w.Form7), 5000);
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(process.ended);
        QCOMPARE(paper.kept(Ehrenurkunde::kNameSchluessel), QStringLiteral("Lena"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
