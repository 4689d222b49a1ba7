// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes under a Wayland compositor: a click on the game's window while a
// box is open leaves the keyboard with the box, so Enter closes it. Run by
// with_weston.sh, which names the X server the compositor draws into; the
// pointer and the keys are moved there with xdotool, as a user moves them.

#include "tests/support/fakes.h"
#include "toolkit/dispatcher.h"
#include "toolkit/form.h"
#include "toolkit/qt_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

class GameWindow : public tk::Form {
public:
    using tk::Form::Form;
};

// What a user does with the pointer or the keyboard, on the compositor's
// window.
bool user(const QStringList &arguments)
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("VELK_TEST_X_DISPLAY"));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland")); }

    void aClickOnTheLevelLeavesTheKeyboardWithTheBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Richtig") << 0;
        QTest::newRow("error box") << 1;
        QTest::newRow("password box") << 2;
    }
    void aClickOnTheLevelLeavesTheKeyboardWithTheBox()
    {
        QFETCH(int, kind);
        fake::KitWithRealBoxes s;
        GameWindow level(s.services);
        // Maximised, the level fills the screen beneath the shell's panel,
        // so the user knows where to click.
        static_cast<QWidget &>(level).setWindowState(Qt::WindowMaximized);
        level.Show();
        QVERIFY(QTest::qWaitFor([&level] { return QApplication::activeWindow() == &level; }, 10000));
        bool boxActive = false;
        bool clicked = false;
        bool pressed = false;
        bool closedByEnter = false;
        QTimer::singleShot(0, &level, [&] {
            QWidget *box = nullptr;
            const bool shown = QTest::qWaitFor(
                [&box] {
                    box = QApplication::activeModalWidget();
                    return box && box->isVisible();
                },
                10000);
            if (!shown || !box)
                return;
            boxActive = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 10000);
            // A click on the level at its left, away from the box in its middle.
            clicked = user({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("400"),
                            QStringLiteral("click"), QStringLiteral("1")});
            // What the compositor makes of the click takes a moment.
            QTest::qWait(500);
            pressed = user({QStringLiteral("key"), QStringLiteral("Return")});
            closedByEnter = QTest::qWaitFor([box] { return !box->isVisible(); }, 10000);
            if (!closedByEnter)
                box->close();
        });
        if (kind == 0)
            s.dialogs.message(QStringLiteral("Richtig"));
        else if (kind == 1)
            s.dialogs.error(QStringLiteral("kaputt."));
        else
            s.dialogs.input(QStringLiteral("Passwort"), QStringLiteral("Bitte nennen Sie das Passwort:"), QString());
        QVERIFY2(boxActive, "the box never had the keyboard");
        QVERIFY(clicked);
        QVERIFY(pressed);
        QVERIFY2(closedByEnter, "after a click on the level, Enter did not close the box");
    }
};

QTEST_MAIN(TestWayland)
#include "test_wayland.moc"
