// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop layer: the window operations, the error box, timers, the
// conversion of text to a whole number and the random draw.

#include "tests/support/fakes.h"
#include "tests/support/paths.h"
#include "toolkit/convert.h"
#include "toolkit/dispatcher.h"
#include "toolkit/form.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_services.h"
#include "toolkit/timer.h"
#include "toolkit/pictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A window that logs its handlers; its close handler can fail or end.
class Window : public tk::Form {
public:
    Window(tk::Services &s, QStringList &log) : tk::Form(s), log_(log) {}
    bool failShow = false;
    bool failClose = false;
    bool endOnClose = false;
    std::function<void()> duringShow;

protected:
    void FormShow() override
    {
        log_ << QStringLiteral("show, visible=%1").arg(isVisible());
        if (duringShow)
            duringShow();
        if (failShow)
            throw tk::Failure(QStringLiteral("kaputt"));
    }
    void FormClose() override
    {
        log_ << QStringLiteral("close");
        if (failClose)
            throw tk::Failure(QStringLiteral("nicht jetzt!"));
        if (endOnClose)
            services().process.endNow();
    }

private:
    QStringList &log_;
};

using Services = fake::Kit;

// Runs check on the modal box that opens next, then closes the box.
void whileBoxOpen(std::function<void(QWidget *)> check)
{
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        check(box);
        box->close();
    });
}

} // namespace

class TestToolkit : public QObject {
    Q_OBJECT
private slots:
    void showRunsHandlerBeforeVisibleAndOnlyOnce()
    {
        // The show handler runs while the window is still hidden; showing a
        // visible window again only raises it.
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.Show();
        QVERIFY(w.isVisible());
        w.Show();
        QCOMPARE(log, QStringList{"show, visible=0"});
        w.Hide();
        w.Show();
        QCOMPARE(log.size(), 2);
    }

    void showInsideTheShowHandlerOnlyRaises()
    {
        // A timer that shows the window again while its show handler waits
        // (for a clip to open) must not run the handler a second time.
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.duringShow = [&] { w.Show(); };
        w.Show();
        QCOMPARE(log, QStringList{"show, visible=0"});
        QVERIFY(w.isVisible());
    }

    void showTakesTheFocusOnlyWhileTheGameHasIt_data()
    {
        QTest::addColumn<bool>("gameActive");
        QTest::addColumn<QStringList>("desktop");
        QTest::newRow("the game has the focus")
            << true << QStringList{"restore w", "raise w", "activate w", "restore w", "raise w"};
        QTest::newRow("another program has it") << false << QStringList{"alert w"};
    }
    void showTakesTheFocusOnlyWhileTheGameHasIt()
    {
        // While the game holds the focus, showing a window, and showing it
        // again, raises it and restores it if minimised; only the first
        // showing activates it. While another program has the focus nothing
        // is raised or activated: the first showing asks for attention.
        QFETCH(bool, gameActive);
        QFETCH(QStringList, desktop);
        Services s;
        s.desktop.active = gameActive;
        QStringList log;
        Window w(s.services, log);
        w.setObjectName(QStringLiteral("w"));
        w.Show();
        w.Show();
        QCOMPARE(s.desktop.log, desktop);
        QCOMPARE(log.size(), 1);
    }

    void restoringBringsBackAMinimisedWindow()
    {
        QWidget w;
        w.show();
        w.setWindowState(Qt::WindowMinimized);
        QVERIFY(w.isMinimized());
        tk::QtDesktop desktop;
        desktop.restore(&w);
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
    }

    void outerHeightIsTheWindowSystemsFrameOnceThereIsOne()
    {
        // Not yet shown, a window has no frame: the standard caption and
        // frame stand in, 454 + 2 * 4 + 23.
        QWidget w;
        w.resize(300, 454);
        tk::QtDesktop desktop;
        QCOMPARE(desktop.outerHeight(&w), 485);
        // Shown, it has the frame the window system gives it; the offscreen
        // platform's is 2 pixels a side, with no caption.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(desktop.outerHeight(&w), 458);
        // A window without a frame has the standard one all the same.
        QWidget frameless(nullptr, Qt::FramelessWindowHint);
        frameless.resize(300, 454);
        frameless.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frameless));
        QCOMPARE(desktop.outerHeight(&frameless), 485);
    }

    void boxesAreAsWideAsTheirCaption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("Richtig") << 0 << "Richtig";
        QTest::newRow("Fehler!") << 0 << "Fehler!";
        QTest::newRow("Nächste Level") << 0 << "Nächste Level";
        QTest::newRow("error box") << 1 << "kaputt.";
        QTest::newRow("password box") << 2 << "Passwort";
    }
    void boxesAreAsWideAsTheirCaption()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        tk::QtDialogs dialogs;
        QString caption;
        int width = 0;
        whileBoxOpen([&](QWidget *box) {
            caption = box->windowTitle();
            width = box->width();
        });
        if (kind == 0)
            dialogs.message(text);
        else if (kind == 1)
            dialogs.error(text);
        else
            dialogs.input(text, QStringLiteral("Bitte nennen Sie das Passwort:"), QString());
        QCOMPARE(caption, kind == 2 ? text : tk::kAppTitle);
        QVERIFY2(width >= tk::captionWidth(caption), qPrintable(QString::number(width)));
        // The caption's text in a bold title font a fifth larger, centred
        // between an icon and three buttons on one side and their room on
        // the other, as title bars that centre their text cut it.
        QFont bold = QApplication::font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        QVERIFY(tk::captionWidth(caption) >= QFontMetrics(bold).horizontalAdvance(caption) + 2 * 3 * 24);
    }

    void errorBoxForAHugeTextStaysOnTheScreen()
    {
        // A pasted number of 32,767 digits: the quote is shortened in its
        // middle, the rest of the message stays whole.
        const QString digits
            = QString(32767, u'7').replace(0, 3, QStringLiteral("123")).replace(32764, 3, QStringLiteral("890"));
        const QString text = QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(digits);
        tk::QtDialogs dialogs;
        QRect frame;
        QString shown;
        whileBoxOpen([&](QWidget *box) {
            frame = box->frameGeometry();
            shown = static_cast<QMessageBox *>(box)->text();
        });
        dialogs.error(text);
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(frame));
        QVERIFY(shown.startsWith(QStringLiteral("'123777")));
        QVERIFY(shown.endsWith(QStringLiteral("777890' ist kein gültiger Integerwert.")));
        QCOMPARE(shown.count(QChar(0x2026)), 1);
        QVERIFY(shown.size() < 1000);

        // A text that fits is shown as it is.
        whileBoxOpen([&](QWidget *box) { shown = static_cast<QMessageBox *>(box)->text(); });
        dialogs.error(QStringLiteral("'12a' ist kein gültiger Integerwert."));
        QCOMPARE(shown, QStringLiteral("'12a' ist kein gültiger Integerwert."));
    }

    void minimisedBoxComesBackAtOnce()
    {
        // While a box is open the level takes no input; a minimised box
        // would leave it looking frozen.
        tk::QtDialogs dialogs;
        bool minimised = false;
        bool back = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            box->setWindowState(Qt::WindowMinimized);
            minimised = box->isMinimized();
            QTimer::singleShot(0, [&, box] {
                back = !box->isMinimized() && box->isVisible();
                box->close();
            });
        });
        dialogs.message(QStringLiteral("Fehler!"));
        QVERIFY(minimised);
        QVERIFY(back);
    }

    void restoredBoxTakesTheKeyboard()
    {
        // Minimising moves the keyboard away from the box; once back, the box
        // has it again, or Enter would go nowhere while the level waits.
        tk::QtDialogs dialogs;
        bool active = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            // The keyboard goes to a window the box does not block, as the
            // window manager moves it away from a window it minimises.
            auto *elsewhere = new QWidget(box, Qt::Window);
            elsewhere->show();
            elsewhere->activateWindow();
            if (!QTest::qWaitForWindowActive(elsewhere)) {
                box->close();
                return;
            }
            box->setWindowState(Qt::WindowMinimized);
            QTimer::singleShot(0, [&, box] {
                active = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 2000);
                box->close();
            });
        });
        dialogs.message(QStringLiteral("Fehler!"));
        QVERIFY(active);
    }

    // Whatever control a box was opened from, the keyboard is back in the
    // window's focus home when the box closes, and the window is active.
    void closedBoxGivesTheKeyboardHome_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("message box") << 0;
        QTest::newRow("error box") << 1;
        QTest::newRow("password box") << 2;
    }
    void closedBoxGivesTheKeyboardHome()
    {
        QFETCH(int, kind);
        Services s;
        QStringList log;
        Window w(s.services, log);
        auto *home = new QLineEdit(&w);
        auto *button = new QPushButton(QStringLiteral("Passwort"), &w);
        button->move(0, 40);
        w.setFocusHome(home);
        w.Show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        button->setFocus();
        QCOMPARE(QApplication::focusWidget(), button);
        tk::QtDialogs dialogs;
        whileBoxOpen([](QWidget *) {});
        if (kind == 0)
            dialogs.message(QStringLiteral("Richtig"));
        else if (kind == 1)
            dialogs.error(QStringLiteral("kaputt."));
        else
            dialogs.input(QStringLiteral("Passwort"), QStringLiteral("Bitte nennen Sie das Passwort:"), QString());
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        QTRY_COMPARE(QApplication::focusWidget(), home);
    }

    // A box belongs to the game's window it opens over: the window system
    // keeps it above that window and places it there, and a click on the
    // window gives the keyboard back to the box. A box over a box belongs to
    // the box below; a box from a timer while another program has the
    // keyboard belongs to the game's window on the screen.
    void aBoxBelongsToTheGamesWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("message box") << 0;
        QTest::newRow("error box") << 1;
        QTest::newRow("password box") << 2;
    }
    void aBoxBelongsToTheGamesWindow()
    {
        QFETCH(int, kind);
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.setGeometry(40, 60, 400, 300);
        w.Show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        tk::QtDialogs dialogs;
        QWidget *owner = nullptr;
        QWidget *innerOwner = nullptr;
        QWidget *outer = nullptr;
        QPoint middle;
        whileBoxOpen([&](QWidget *box) {
            outer = box;
            owner = box->parentWidget();
            middle = box->frameGeometry().center();
            // A box a timer opens over this one belongs to it.
            whileBoxOpen([&](QWidget *inner) { innerOwner = inner->parentWidget(); });
            dialogs.message(QStringLiteral("Verloren"));
        });
        if (kind == 0)
            dialogs.message(QStringLiteral("Richtig"));
        else if (kind == 1)
            dialogs.error(QStringLiteral("kaputt."));
        else
            dialogs.input(QStringLiteral("Passwort"), QStringLiteral("Bitte nennen Sie das Passwort:"), QString());
        QCOMPARE(owner, &w);
        QVERIFY(outer);
        QCOMPARE(innerOwner, outer);
        // Placed over the window, its middle on the window's.
        QVERIFY2((middle - w.geometry().center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("box at %1,%2").arg(middle.x()).arg(middle.y())));
    }

    // The keys that close a box count only when pressed for it: not a press
    // that began before the box was on the screen, which the child meant for
    // the answer box, nor the repeats of a held key. The next press closes
    // it at once.
    void aBoxCountsOnlyKeysPressedForIt_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("pressedMs"); // relative to the box on the screen
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Enter pressed before") << 0 << int(Qt::Key_Return) << -120 << false << false;
        QTest::newRow("keypad Enter pressed before") << 0 << int(Qt::Key_Enter) << -5 << false << false;
        QTest::newRow("Space pressed before") << 0 << int(Qt::Key_Space) << -120 << false << false;
        QTest::newRow("Escape pressed before") << 1 << int(Qt::Key_Escape) << -120 << false << false;
        QTest::newRow("password box, Enter pressed before") << 2 << int(Qt::Key_Return) << -120 << false << false;
        QTest::newRow("held Enter's repeat") << 0 << int(Qt::Key_Return) << 50 << true << false;
        QTest::newRow("Enter pressed after") << 0 << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Space pressed after") << 0 << int(Qt::Key_Space) << 30 << false << true;
        QTest::newRow("password box, Escape pressed after") << 2 << int(Qt::Key_Escape) << 30 << false << true;
        QTest::newRow("a clock of its own") << 0 << int(Qt::Key_Return) << -3'600'000 << false << true;
    }
    void aBoxCountsOnlyKeysPressedForIt()
    {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(int, pressedMs);
        QFETCH(bool, repeat);
        QFETCH(bool, closes);
        tk::QtDialogs dialogs;
        bool closedByKey = false;
        bool closedByNextPress = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            const auto close = qScopeGuard([box] { box->close(); });
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QElapsedTimer clock;
            clock.start();
            // The monotonic clock the window system stamps its input with.
            const auto at = static_cast<quint64>(clock.msecsSinceReference() + pressedMs);
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target && target->window() == box);
            const QString text = key == Qt::Key_Escape ? QStringLiteral("\x1b")
                : key == Qt::Key_Space                 ? QStringLiteral(" ")
                                                       : QStringLiteral("\r");
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
                event.setTimestamp(at);
                QCoreApplication::sendEvent(target, &event);
            }
            QApplication::processEvents();
            closedByKey = !box->isVisible();
            if (closedByKey)
                return;
            // Pressed now, for the box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QApplication::processEvents();
            closedByNextPress = !box->isVisible();
        });
        if (kind == 0)
            dialogs.message(QStringLiteral("Verloren"));
        else if (kind == 1)
            dialogs.error(QStringLiteral("kaputt."));
        else
            dialogs.input(QStringLiteral("Passwort"), QStringLiteral("Bitte nennen Sie das Passwort:"), QString());
        QCOMPARE(closedByKey, closes);
        if (!closes)
            QVERIFY2(closedByNextPress, "a press for the box did not close it");
    }

    void failingShowStillShowsAfterTheErrorBox()
    {
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.failShow = true;
        bool visibleAtBox = true;
        s.dialogs.whenBox([&](const fake::Box &) {
            visibleAtBox = w.isVisible();
            return QString();
        });
        w.Show();
        QVERIFY(!visibleAtBox);
        QVERIFY(w.isVisible());
        QCOMPARE(s.dialogs.texts(), QStringList{"kaputt."});
        QCOMPARE(s.dialogs.shown.front().kind, fake::Box::Error);
    }

    void closeRunsHandlerThenHides()
    {
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.Show();
        w.Close();
        QVERIFY(!w.isVisible());
        QVERIFY(!s.process.terminated);
        // Closing a hidden window runs its handler again and changes nothing else.
        w.Close();
        QCOMPARE(log, (QStringList{"show, visible=0", "close", "close"}));
        QVERIFY(!w.isVisible());
    }

    void closeBoxTakesTheSamePath()
    {
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.Show();
        QCloseEvent event;
        QCoreApplication::sendEvent(&w, &event);
        QCOMPARE(log.last(), QStringLiteral("close"));
        QVERIFY(!w.isVisible());
    }

    void mainWindowTerminatesInsteadOfHiding()
    {
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.setMainWindow(true);
        w.Show();
        w.Close();
        QVERIFY(s.process.terminated);
        QVERIFY(!s.process.ended);
    }

    void failingCloseLeavesTheWindowOpen()
    {
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.setMainWindow(true);
        w.failClose = true;
        w.Show();
        w.Close();
        QVERIFY(w.isVisible());
        QVERIFY(!s.process.terminated);
        QCOMPARE(s.dialogs.texts(), QStringList{"nicht jetzt!"});
    }

    void endNowUnwindsEveryHandlerAndStopsTheGame()
    {
        // A close handler ending the process inside a box opened by another
        // handler: the outer handler does not go on, and nothing runs after.
        Services s;
        QStringList log;
        Window w(s.services, log);
        w.endOnClose = true;
        w.Show();
        bool afterBox = false;
        s.dialogs.whenBox([&](const fake::Box &) {
            w.Close();
            return QString();
        });
        QVERIFY(!s.dispatcher.run([&] {
            s.dialogs.message(QStringLiteral("Richtig"));
            afterBox = true;
        }));
        QVERIFY(s.process.ended);
        QVERIFY(!afterBox);
        QVERIFY(s.dispatcher.halted());
        bool ranLater = false;
        s.dispatcher.run([&] { ranLater = true; });
        QVERIFY(!ranLater);
    }

    void wiringHandsOutEveryReplacement()
    {
        // Every service given is the one the windows get, and a failure is
        // reported in the boxes of the dialogs given, not in real ones.
        fake::Timers timers;
        fake::Dialogs dialogs;
        fake::Media media;
        fake::Sound sound;
        fake::Clock clock;
        fake::Random random(clock);
        fake::Process process;
        fake::Desktop desktop;
        tk::QtServices wired({.timers = &timers,
                              .dialogs = &dialogs,
                              .media = &media,
                              .sound = &sound,
                              .random = &random,
                              .process = &process,
                              .desktop = &desktop});
        tk::Services &s = wired.services();
        QCOMPARE(&s.timers, &timers);
        QCOMPARE(&s.dialogs, &dialogs);
        QCOMPARE(&s.media, &media);
        QCOMPARE(&s.sound, &sound);
        QCOMPARE(&s.random, &random);
        QCOMPARE(&s.process, &process);
        QCOMPARE(&s.desktop, &desktop);
        QVERIFY(!s.dispatcher.run([] { throw tk::Failure(QStringLiteral("kaputt")); }));
        QCOMPARE(dialogs.newErrors(), QStringLiteral("Die Velk!: kaputt."));
    }

    void errorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "'12,5' ist kein gültiger Integerwert"
                                << "'12,5' ist kein gültiger Integerwert.";
        QTest::newRow("digit") << "Fehler 5"
                               << "Fehler 5.";
        QTest::newRow("full stop") << "Schon zu Ende."
                                   << "Schon zu Ende.";
        QTest::newRow("exclamation") << "Fehler!"
                                     << "Fehler!";
        QTest::newRow("bracket") << "Code (5)"
                                 << "Code (5)";
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        QTest::newRow("umlaut") << "Tür"
                                << "Tür.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(tk::Dispatcher::errorText(message), shown);
    }

    void failureEndsHandlerAtTheFailingStep()
    {
        Services s;
        QStringList steps;
        QVERIFY(!s.dispatcher.run([&] {
            steps << "1";
            tk::StrToInt(QStringLiteral("12,5"));
            steps << "2";
        }));
        QCOMPARE(steps, QStringList{"1"});
        QCOMPARE(s.dialogs.texts(), QStringList{"'12,5' ist kein gültiger Integerwert."});
    }

    void strToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "42" << true << 42;
        QTest::newRow("leading zeros") << "007" << true << 7;
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("one too large") << "2147483648" << false << 0;
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("one too small") << "-2147483649" << false << 0;
        QTest::newRow("comma only") << "," << false << 0;
        QTest::newRow("decimal comma") << "12,5" << false << 0;
        QTest::newRow("leading blank") << " 5" << true << 5;
        QTest::newRow("leading blanks and sign") << "   -3" << true << -3;
        QTest::newRow("minus") << "-3" << true << -3;
        QTest::newRow("plus") << "+3" << true << 3;
        QTest::newRow("trailing blank") << "5 " << false << 0;
        QTest::newRow("blank between sign and digits") << "- 3" << false << 0;
        QTest::newRow("dollar hex") << "$1F" << true << 31;
        QTest::newRow("0x hex") << "0x1f" << true << 31;
        QTest::newRow("x hex") << "X10" << true << 16;
        QTest::newRow("negative hex") << "-$10" << true << -16;
        QTest::newRow("hex largest") << "$7FFFFFFF" << true << 2147483647;
        QTest::newRow("hex beyond signed range") << "$80000000" << false << 0;
        QTest::newRow("dollar alone") << "$" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("hex digit without prefix") << "1F" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blanks only") << "   " << false << 0;
        QTest::newRow("word") << "Donaudampfschifffahrtsgesellschaft" << false << 0;
        QTest::newRow("full-width digit") << "\uFF15" << false << 0;
    }
    void strToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(int, value);
        const auto result = tk::tryStrToInt(text);
        QCOMPARE(result.has_value(), converts);
        if (converts) {
            QCOMPARE(*result, value);
            QCOMPARE(tk::StrToInt(text), value);
        } else {
            try {
                tk::StrToInt(text);
                QFAIL("no failure");
            } catch (const tk::Failure &f) {
                QCOMPARE(f.message(), QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
            }
        }
    }

    void timerEnableKeepsRhythmAndTicksInOrder()
    {
        Services s;
        QStringList ticks;
        tk::Timer a(s.services, 300, [&] { ticks << QStringLiteral("a@%1").arg(s.timers.now()); });
        tk::Timer b(
            s.services, 200, [&] { ticks << QStringLiteral("b@%1").arg(s.timers.now()); }, 7);
        QCOMPARE(b.tag(), 7);
        a.setEnabled(true);
        b.setEnabled(true);
        s.timers.advance(250);
        a.setEnabled(true); // already on: its next tick stays at 300
        s.timers.advance(350);
        QCOMPARE(ticks, (QStringList{"b@200", "a@300", "b@400", "a@600", "b@600"}));
        a.setEnabled(false);
        a.setEnabled(false);
        s.timers.advance(1000);
        QCOMPARE(ticks.filter("a@").size(), 2);
        a.setEnabled(true); // a stopped timer starts a fresh period
        s.timers.advance(299);
        QCOMPARE(ticks.filter("a@").size(), 2);
        s.timers.advance(1);
        QCOMPARE(ticks.last(), QStringLiteral("a@1900"));
    }

    void timerTickFailureShowsErrorAndTimerGoesOn()
    {
        Services s;
        int ticks = 0;
        tk::Timer t(s.services, 100, [&] {
            ++ticks;
            throw tk::Failure(QStringLiteral("Uhr"));
        });
        t.setEnabled(true);
        s.timers.advance(200);
        QCOMPARE(ticks, 2);
        QCOMPARE(s.dialogs.texts(), (QStringList{"Uhr.", "Uhr."}));
        QVERIFY(t.enabled());
    }

    void randomDraw()
    {
        fake::Clock clock;
        tk::LcgRandom random(clock);
        QCOMPARE(random.draw(0), 0);
        QCOMPARE(random.draw(-5), 0);
        // Reseeding from the same time of day repeats the sequence; a draw
        // for n stays within 0 .. n-1 and reaches both ends.
        clock.ms = 4711;
        random.randomize();
        QList<int> first;
        for (int i = 0; i < 5; ++i)
            first << random.draw(1000);
        random.randomize();
        QList<int> again;
        for (int i = 0; i < 5; ++i)
            again << random.draw(1000);
        QCOMPARE(again, first);
        QSet<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = random.draw(7);
            QVERIFY(v >= 0 && v < 7);
            seen.insert(v);
        }
        QCOMPARE(seen.size(), 7);
        clock.ms = 4712;
        random.randomize();
        QList<int> other;
        for (int i = 0; i < 5; ++i)
            other << random.draw(1000);
        QVERIFY(other != first);
    }

    // Every picture and glyph has its drawing at twice the size, taken on
    // screens denser than 1: the same size on screen, the see-through
    // colour kept, and drawn anew rather than its pixels doubled.
    void picturesAtTwiceTheSize_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<bool>("drawnAnew");
        QTest::newRow("castle") << QStringLiteral(":/assets/castle.png") << false << true;
        QTest::newRow("ghost") << QStringLiteral(":/assets/ghost.png") << true << true;
        QTest::newRow("shaft") << QStringLiteral(":/assets/shaft.png") << false << true;
        QTest::newRow("prisoner") << QStringLiteral(":/assets/prisoner.png") << true << true;
        QTest::newRow("race") << QStringLiteral(":/assets/race.png") << false << true;
        QTest::newRow("eject") << QStringLiteral(":/assets/eject.xpm") << true << true;
        QTest::newRow("ok") << QStringLiteral(":/assets/ok.xpm") << false << true;
        QTest::newRow("cancel") << QStringLiteral(":/assets/cancel.xpm") << false << true;
    }
    void picturesAtTwiceTheSize()
    {
        QFETCH(QString, resource);
        QFETCH(bool, transparent);
        QFETCH(bool, drawnAnew);
        const QPixmap one = tk::loadPicture(resource, transparent);
        const QPixmap twice = tk::loadPicture(resource, transparent, 2);
        QVERIFY(!one.isNull());
        QCOMPARE(one.devicePixelRatio(), 1.0);
        QCOMPARE(twice.devicePixelRatio(), 2.0);
        QCOMPARE(twice.size(), one.size() * 2);
        QCOMPARE(twice.deviceIndependentSize(), QSizeF(one.size()));
        QCOMPARE(tk::loadPicture(resource, transparent, 1.5).toImage(), twice.toImage());

        const QImage a = one.toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b = twice.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(b.pixel(0, b.height() - 1)), qAlpha(a.pixel(0, a.height() - 1)));
        if (transparent) {
            QCOMPARE(qAlpha(b.pixel(0, b.height() - 1)), 0);
            int opaque = 0;
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    opaque += qAlpha(b.pixel(x, y)) == 255;
            QVERIFY(opaque > 0 && opaque < b.width() * b.height());
        }
        QImage doubled = a.scaled(a.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        doubled.setDevicePixelRatio(2);
        QCOMPARE(b != doubled, drawnAnew);
    }

    // A picture of few colours is held at one byte a pixel, yet stretched,
    // at its own size or see-through it draws exactly as its file read
    // as it is; one with more than 256 colours keeps four bytes a pixel.
    void picturesOfFewColoursCostAByteAPixel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("bytesPerPixel");
        QTest::newRow("race") << QStringLiteral(":/assets/race.png") << false << 1;
        QTest::newRow("castle") << QStringLiteral(":/assets/castle.png") << false << 1;
        QTest::newRow("ghost, see-through") << QStringLiteral(":/assets/ghost.png") << true << 1;
        QTest::newRow("256 colours") << picturesOfColours(256) << false << 1;
        QTest::newRow("256 colours, see-through") << picturesOfColours(256) << true << 1;
        QTest::newRow("257 colours") << picturesOfColours(257) << false << 4;
        QTest::newRow("257 colours, see-through") << picturesOfColours(257) << true << 4;
    }
    void picturesOfFewColoursCostAByteAPixel()
    {
        QFETCH(QString, file);
        QFETCH(bool, transparent);
        QFETCH(int, bytesPerPixel);
        const QPixmap picture = tk::loadPicture(file, transparent);
        QVERIFY(!picture.isNull());
        const QImage held = picture.toImage();
        QCOMPARE(held.depth(), bytesPerPixel * 8);

        QImage read(file);
        read = read.convertToFormat(QImage::Format_ARGB32);
        if (transparent) {
            const QRgb key = read.pixel(0, read.height() - 1);
            for (int y = 0; y < read.height(); ++y)
                for (int x = 0; x < read.width(); ++x)
                    if (read.pixel(x, y) == key)
                        read.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
        const auto drawn = [](const QPixmap &pixmap, QSize size) {
            QImage out(size, QImage::Format_RGB32);
            out.fill(QColor(20, 90, 160));
            QPainter painter(&out);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(QPoint(), size), pixmap);
            return out;
        };
        const QPixmap expected = QPixmap::fromImage(read);
        for (const QSize size : {picture.size(), QSize(634, 452), picture.size() / 2})
            QCOMPARE(drawn(picture, size), drawn(expected, size));
    }

    // A glyph drawn for a screen's density: its own grid at 1, its drawing at
    // twice the size at 2, and that drawing, not a blurred one, in between.
    void glyphsAtTheScreensDensity_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QSize>("size");
        QTest::newRow("eject") << QStringLiteral(":/assets/eject.xpm") << true << QSize(28, 18);
        QTest::newRow("ok") << QStringLiteral(":/assets/ok.xpm") << false << QSize(18, 18);
        QTest::newRow("cancel") << QStringLiteral(":/assets/cancel.xpm") << false << QSize(18, 18);
    }
    void glyphsAtTheScreensDensity()
    {
        QFETCH(QString, resource);
        QFETCH(bool, transparent);
        QFETCH(QSize, size);
        const QIcon icon = tk::glyphIcon(resource, transparent);
        const auto image = [](const QPixmap &p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); };
        QCOMPARE(image(icon.pixmap(size, 1.0)), image(tk::loadPicture(resource, transparent)));
        const QPixmap twice = icon.pixmap(size, 2.0);
        QCOMPARE(twice.size(), size * 2);
        QCOMPARE(image(twice), image(tk::loadPicture(resource, transparent, 2)));
        // At 1.5 the colours stay the glyph's own: no smoothing.
        const QImage between = image(icon.pixmap(size, 1.5));
        QCOMPARE(between.size(), size * 3 / 2);
        QSet<QRgb> colours;
        for (int y = 0; y < between.height(); ++y)
            for (int x = 0; x < between.width(); ++x)
                colours.insert(between.pixel(x, y));
        QCOMPARE(colours.size(), 2);
    }

    // The window icon as the window system is handed it on a screen of each
    // density: every size the icon offers, drawn at the screen's ratio (Qt
    // asks it so for the window's icon property). Each is the icon's design
    // of 32 pixels, each pixel of the size taking the design's colour at its
    // centre: crisp, nothing blended or darkened; and where the desktop's
    // theme has the icon rendered at that many pixels (packaging/icons, by
    // rsvg-convert from the same drawing), it is that rendering pixel for
    // pixel.
    void windowIconAtTheScreensDensity_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
            QTest::addRow("%g x", ratio) << ratio;
    }
    void windowIconAtTheScreensDensity()
    {
        QFETCH(qreal, ratio);
        const auto argb = [](const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32); };
        const QImage design = argb(QImage(sourceFile(QStringLiteral("packaging/icons/32/de.velk.Velk.png"))));
        QCOMPARE(design.size(), QSize(32, 32));
        // Places of the design: the sky, the flag's black, red and gold, the
        // tower's grey, its dark red door, the green and the blue ground.
        const std::pair<QPoint, QRgb> places[] = {
            {{2, 2}, qRgb(0, 255, 255)},  {{20, 1}, qRgb(0, 0, 0)},        {{20, 3}, qRgb(255, 0, 0)},
            {{20, 5}, qRgb(255, 255, 0)}, {{10, 14}, qRgb(192, 192, 192)}, {{15, 24}, qRgb(128, 0, 0)},
            {{2, 25}, qRgb(0, 128, 0)},   {{2, 30}, qRgb(0, 0, 255)},
        };
        for (const auto &[place, colour] : places)
            QCOMPARE(QColor(design.pixel(place)), QColor(colour));

        const QIcon icon = tk::gameIcon();
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        for (const QSize &size : sizes) {
            const QPixmap pixmap = icon.pixmap(size, ratio);
            const QSize pixels = (QSizeF(size) * ratio).toSize();
            QCOMPARE(pixmap.size(), pixels);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            QImage image = argb(pixmap.toImage());
            image.setDevicePixelRatio(1); // compared by its pixels
            QStringList wrong;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x) {
                    // The design's pixel under this pixel's centre.
                    const QPoint under((2 * x + 1) * 32 / (2 * pixels.width()),
                                       (2 * y + 1) * 32 / (2 * pixels.height()));
                    if (image.pixel(x, y) != design.pixel(under) && wrong.size() < 5)
                        wrong << QStringLiteral("(%1,%2) #%3, want #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(design.pixel(under), 8, 16, QLatin1Char('0'));
                }
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("%1 x %2 pixels: ").arg(pixels.width()).arg(pixels.height())
                                + wrong.join(QStringLiteral("; "))));
            const QString theme = sourceFile(QStringLiteral("packaging/icons/%1/de.velk.Velk.png").arg(pixels.width()));
            if (QFileInfo::exists(theme))
                QCOMPARE(image, argb(QImage(theme)));
        }
    }

private:
    // A PNG of n colours, one per pixel and then repeated, in the test's
    // temporary folder.
    QString picturesOfColours(int n) const
    {
        QString file = pictures_.filePath(QStringLiteral("%1.png").arg(n));
        if (!QFileInfo::exists(file)) {
            QImage image(40, 30, QImage::Format_RGB32);
            for (int i = 0; i < image.width() * image.height(); ++i)
                image.setPixel(i % image.width(), i / image.width(), qRgb(i % n % 256, i % n / 256 * 128, 64));
            image.save(file);
        }
        return file;
    }
    QTemporaryDir pictures_;
};

QTEST_MAIN(TestToolkit)
#include "test_toolkit.moc"
