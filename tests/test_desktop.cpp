// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop seam on a real X server: whether the game has the keyboard, as
// the window system says, decides whether a window the game shows takes it.
// Run by with_xvfb.sh; a second run of this program is the other program
// that takes the keyboard away.

#include "tests/support/fakes.h"
#include "toolkit/form.h"
#include "toolkit/qt_platform.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

const char kOtherProgram[] = "--other-program";

// The other program: one window that takes the keyboard and says so.
int otherProgram(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("anderes Programm"));
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 10000))
        return 1;
    std::puts("active");
    std::fflush(stdout);
    return app.exec();
}

class GameWindow : public tk::Form {
public:
    using tk::Form::Form;
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb")); }

    // What the game asks before it shows a window: does it have the keyboard?
    void programActiveFollowsTheKeyboard_data()
    {
        QTest::addColumn<bool>("otherTakesIt");
        QTest::newRow("a game window has it") << false;
        QTest::newRow("another program has it") << true;
    }
    void programActiveFollowsTheKeyboard()
    {
        QFETCH(bool, otherTakesIt);
        tk::QtDesktop desktop;
        QWidget game;
        game.resize(200, 100);
        game.show();
        game.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&game, 10000));
        QProcess other;
        if (otherTakesIt) {
            other.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOtherProgram)});
            QVERIFY(other.waitForReadyRead(20000));
            QCOMPARE(other.readLine().trimmed(), QByteArray("active"));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);
        }
        QCOMPARE(desktop.programActive(), !otherTakesIt);

        // A window the game shows now takes the keyboard only when the game
        // had it.
        fake::Kit kit;
        tk::Services services{kit.timers, kit.dialogs, kit.media,      kit.sound,
                              kit.random, kit.process, kit.dispatcher, desktop};
        GameWindow shown(services);
        shown.resize(200, 100);
        shown.Show();
        if (otherTakesIt) {
            QTest::qWait(300);
            QVERIFY(!shown.isActiveWindow());
        } else {
            QVERIFY(QTest::qWaitForWindowActive(&shown, 10000));
        }
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], kOtherProgram) == 0)
        return otherProgram(argc, argv);
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
