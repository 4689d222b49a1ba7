// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop seam on a real X server: whether the game has the keyboard, as
// the window system says, decides whether a window the game shows takes it
// and whether the game's windows come to the front.
// Without a window manager the game looks after the keyboard itself, as one
// would; the pointer and the keys there are xdotool's, as a user's are.
// Run by with_xvfb.sh, with openbox and without; a second run of this program
// is the other program, which takes the keyboard away or, passive, gets keys
// only by the pointer.

#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/qt_platform.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmapCache>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include <malloc.h>

namespace {

// Under a sanitizer, memory figures are the sanitizer's allocator's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

const char kOtherProgram[] = "--other-program";
// The other program as one that never sets the keyboard itself: it gets keys
// only where X sends them by the pointer.
const char kPassive[] = "--passive";
// The other program's window: magenta, over the middle of the screen; the
// passive one small, in the bottom right corner, clear of the game's windows.
const QColor kOtherColour(255, 0, 255);
const QSize kOtherSize(600, 500);
const QSize kPassiveSize(300, 200);

// The other program's window, which says which keys reach it.
class KeyWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        std::printf("key %s\n", qPrintable(event->text()));
        std::fflush(stdout);
    }
};

// The other program: one window that takes the keyboard and says so, or,
// passive, one that only says that it is on the screen.
int otherProgram(int argc, char *argv[])
{
    const bool passive = argc > 2 && std::strcmp(argv[2], kPassive) == 0;
    QApplication app(argc, argv);
    KeyWindow window;
    window.setWindowTitle(QStringLiteral("anderes Programm"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kOtherColour);
    window.setPalette(palette);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (passive) {
        window.setGeometry(QRect(
            screen.bottomRight() - QPoint(kPassiveSize.width(), kPassiveSize.height()) - QPoint(20, 20), kPassiveSize));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 10000))
            return 1;
        std::puts("shown");
    } else {
        window.resize(kOtherSize);
        window.move(screen.center() - QPoint(kOtherSize.width() / 2, kOtherSize.height() / 2));
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window, 10000))
            return 1;
        std::puts("active");
    }
    std::fflush(stdout);
    return app.exec();
}

class GameWindow : public tk::Form {
public:
    using tk::Form::Form;
};

// Starts the other program and waits until it has the keyboard, or, passive,
// until its window is on the screen.
bool startOtherProgram(QProcess &other, bool passive = false)
{
    QStringList arguments{QString::fromLatin1(kOtherProgram)};
    if (passive)
        arguments << QString::fromLatin1(kPassive);
    other.start(QCoreApplication::applicationFilePath(), arguments);
    return other.waitForReadyRead(20000) && other.readLine().trimmed() == (passive ? "shown" : "active");
}

// The keys that reached the other program, as it has told so far.
QString keysOf(QProcess &other, QString &told)
{
    for (const QByteArray &line : other.readAllStandardOutput().split('\n'))
        if (line.startsWith("key "))
            told += QString::fromUtf8(line.mid(4));
    return told;
}

// The user at the X server: xdotool sends the pointer and keys as input
// devices do (XTest), to wherever X has them go. The game meanwhile goes on
// taking its events one by one as they come, as it does for a user.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("xdotool"), arguments);
    loop.exec();
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

bool pointerTo(QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// Keys in xdotool's names, one after the other: "Return", "alt+F4", "4 2".
bool keys(const QString &keys)
{
    return xdotool(QStringList{QStringLiteral("key")} + keys.split(u' '));
}

// Where the pointer goes to be clear of every window, the other program's
// included.
QPoint nowhere()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.right() - 5, screen.top() + 5};
}

QPoint middleOf(const QWidget *window)
{
    return window->mapToGlobal(window->rect().center());
}

void endOtherProgram(QProcess &other)
{
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
    }
}

// What the screen shows at a point: the window in front there.
QColor onScreen(QPoint point)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

// A line of /proc/self/status or /proc/self/smaps_rollup, in KiB.
qint64 procKiB(const char *file, const QByteArray &field)
{
    QFile in(QString::fromLatin1(file));
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : in.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').front().toLongLong();
    return -1;
}

qint64 anonymousKiB()
{
    return procKiB("/proc/self/smaps_rollup", "Anonymous");
}

// The X shared memory of the windows' backing stores, among others.
qint64 sharedKiB()
{
    return procKiB("/proc/self/status", "RssShmem");
}

// What the window system shows of a window: its pixels on the screen.
QImage onScreen(QWidget *window)
{
    const QPoint at = window->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), window->width(), window->height()).toImage();
}

// The game's message box, shown or not yet.
QMessageBox *findBox()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(top))
            return box;
    return nullptr;
}

// The game's doubles but for the desktop, which is the real one on the X
// server, with what it does for the keyboard where no window manager runs.
struct RealDesktop {
    fake::Kit kit;
    tk::QtDesktop desktop;
    tk::Services services{kit.timers,  kit.dialogs,    kit.media, kit.sound, kit.random,
                          kit.process, kit.dispatcher, desktop,   kit.paper};
};

bool withoutAWindowManager()
{
    return qEnvironmentVariableIsEmpty("VELK_TEST_WINDOW_MANAGER");
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        // Clear of the game's windows, which come in the top left corner.
        QVERIFY(pointerTo(nowhere()));
    }
    void cleanup() { QVERIFY(pointerTo(nowhere())); }

    void aLongGameOfBoxesKeepsTheHeapFlat_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("Richtig") << false;
        QTest::newRow("error box") << true;
    }
    void aLongGameOfBoxesKeepsTheHeapFlat()
    {
        // A long game shows "Richtig" and "Fehler!" hundreds of times; each
        // box, painted and closed, must leave nothing behind (an icon made
        // anew for every box is cached under a key of its own). On the
        // window system's platform, whose style gives buttons icons.
        if (sanitized)
            QSKIP("the sanitizers' allocator keeps its own books");
        QFETCH(bool, error);
        tk::QtDialogs dialogs;
        // The child is in the game: the boxes come on the screen at once.
        QWidget game;
        game.show();
        game.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&game, 10000));
        const auto boxes = [&](int count) {
            for (int i = 0; i < count; ++i) {
                // Painted, as on the screen, then closed.
                QTimer::singleShot(0, [] {
                    QWidget *box = QApplication::activeModalWidget();
                    QVERIFY(box);
                    box->grab();
                    box->close();
                });
                if (error)
                    dialogs.error(QStringLiteral("'x' ist kein gültiger Integerwert."));
                else
                    dialogs.message(QStringLiteral("Richtig"));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        boxes(20); // what the first boxes make once: fonts, style, caches
        const size_t before = mallinfo2().uordblks;
        boxes(200);
        const size_t after = mallinfo2().uordblks;
        const qint64 grown = qint64(after) - qint64(before);
        qInfo("200 boxes: %lld bytes of heap", grown);
        QVERIFY2(grown < 50 * 1024, qPrintable(QStringLiteral("200 boxes added %1 bytes").arg(grown)));
    }

    void wrongAnswersOnLevel1KeepMemoryFlat()
    {
        // A child who keeps answering wrong on level 1 sees "Fehler!" box
        // after box, painted on the screen over the level; each leaves
        // nothing behind. Anonymous memory is what the machine pays, heap
        // and all.
        if (sanitized)
            QSKIP("the sanitizers' allocator keeps its own books");
        fake::KitWithRealBoxes kit;
        Game game(kit.services);
        game.start();
        TForm2 *level = Moves::startLevel1(formsOf(game), 1);
        QVERIFY(QTest::qWaitForWindowExposed(level));
        // The child is in the game: the boxes come on the screen at once.
        level->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(level, 10000));
        int boxes = 0;
        const auto wrongAnswers = [&](int count) {
            for (int i = 0; i < count; ++i) {
                QTimer::singleShot(0, [&boxes] {
                    QWidget *box = QApplication::activeModalWidget();
                    QVERIFY(box);
                    QVERIFY(QTest::qWaitForWindowExposed(box));
                    QCoreApplication::processEvents();
                    ++boxes;
                    box->close();
                });
                Moves::answer(level->Los2, level->Los->tag() + 1);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        };
        wrongAnswers(20); // what the first boxes make once: fonts, style, caches
        const qint64 before = anonymousKiB();
        wrongAnswers(250);
        const qint64 grown = anonymousKiB() - before;
        QCOMPARE(boxes, 270);
        QCOMPARE(level->Pun->value(), 0);
        qInfo("250 wrong answers on level 1: %lld KiB of anonymous memory", grown);
        QVERIFY2(before > 0 && grown <= 100, qPrintable(QStringLiteral("250 wrong answers added %1 KiB").arg(grown)));
    }

    // A level the game puts away gives its pictures and its backing store
    // back, and shown again it looks as it did, pixel for pixel.
    void aLevelPutAwayAndShownAgainLooksTheSame_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("picture"); // its picture's key in the shared cache
        QTest::newRow("level 1") << 1 << QStringLiteral(":/assets/castle.png+");
        QTest::newRow("level 2") << 2 << QStringLiteral(":/assets/shaft.png-");
        QTest::newRow("level 3") << 3 << QStringLiteral(":/assets/race.png-");
    }
    void aLevelPutAwayAndShownAgainLooksTheSame()
    {
        QFETCH(int, n);
        QFETCH(QString, picture);
        Fixture f;
        // A level draws a new task each time it shows: every draw gives 0,
        // so the task shown again is the one shown first.
        const auto zeros = [&f] { f.random.queued.assign(100, 0); };
        zeros();
        const Level level = reachLevel(f, n, 1);
        f.random.queued.clear();
        tk::Form *form = level.form;
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QPixmap cached;
        QTRY_VERIFY(QPixmapCache::find(picture, &cached));
        cached = QPixmap();
        const QImage before = onScreen(form);
        const qint64 shownKiB = sharedKiB();

        form->Hide();
        QCoreApplication::processEvents();
        QVERIFY(!QPixmapCache::find(picture, &cached));
        QVERIFY(!form->windowHandle());
        // Its backing store: four bytes a pixel (at the screen's ratio 1),
        // in X shared memory.
        const qint64 backingKiB = qint64(form->width()) * form->height() * 4 / 1024;
        QVERIFY2(shownKiB - sharedKiB() >= backingKiB * 9 / 10,
                 qPrintable(QStringLiteral("shared memory %1 KiB, then %2 KiB").arg(shownKiB).arg(sharedKiB())));

        zeros();
        form->Show();
        f.random.queued.clear();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_COMPARE(onScreen(form), before);
        QVERIFY(f.dialogs.newErrors().isEmpty());
    }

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
            QVERIFY(startOtherProgram(other));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);
        }
        QCOMPARE(desktop.programActive(), !otherTakesIt);

        // A window the game shows now takes the keyboard only when the game
        // had it.
        fake::Kit kit;
        tk::Services services{kit.timers,  kit.dialogs,    kit.media, kit.sound, kit.random,
                              kit.process, kit.dispatcher, desktop,   kit.paper};
        GameWindow shown(services);
        shown.resize(200, 100);
        shown.Show();
        if (otherTakesIt) {
            QTest::qWait(300);
            QVERIFY(!shown.isActiveWindow());
        } else {
            QVERIFY(QTest::qWaitForWindowActive(&shown, 10000));
        }
        endOtherProgram(other);
    }

    // Level 1's hand-over shows the first clip again every 200 ms. With
    // another program activated over the clip, five seconds of those
    // showings (virtual time, the real window system) leave that program in
    // front and the keyboard with it.
    void anotherProgramStaysOverTheFirstClip()
    {
        fake::Kit kit;
        tk::QtDesktop desktop;
        tk::Services services{kit.timers,  kit.dialogs,    kit.media, kit.sound, kit.random,
                              kit.process, kit.dispatcher, desktop,   kit.paper};
        Game game(services);
        game.start();
        const Forms w = formsOf(game);
        // No window manager here: the test gives the first window the focus.
        w.Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.Form1, 10000));
        w.Form1->BitBtn1->click();
        QVERIFY(QTest::qWaitForWindowActive(w.Form2, 10000));
        kit.dialogs.answerInput(passwordAfter(1));
        w.Form2->SpeedButton2->click();
        kit.timers.advance(200);
        TForm3 *clip = w.Form3;
        QVERIFY(QTest::qWaitForWindowActive(clip, 10000));
        // A point of the clip's picture, which stays dark without a clip
        // player, in the middle of the screen where the other window comes.
        const QPoint inClip = clip->mapToGlobal(TForm3::kBild.center());
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(inClip), QColor(45, 45, 45), 10000);

        QProcess other;
        QVERIFY(startOtherProgram(other));
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(inClip), kOtherColour, 10000);
        // Five seconds of showings at once, while the game may not yet have
        // heard that it lost the focus (Qt waits a moment for a focus that
        // moves between its own windows), and five more once it has.
        for (bool heard : {false, true}) {
            if (heard)
                QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);
            for (int tick = 0; tick < 25; ++tick) {
                kit.timers.advance(200);
                QCoreApplication::processEvents();
                QVERIFY(clip->isVisible());
                // The screen is read after the window system has done what
                // the showing asked of it.
                QCOMPARE(onScreen(inClip), kOtherColour);
            }
        }
        QVERIFY(w.Form2->Go.enabled());
        QVERIFY(!clip->isActiveWindow());
        QVERIFY(kit.dialogs.newErrors().isEmpty());
        endOtherProgram(other);
    }

    // A box that opens while another program is active ("Verloren" when the
    // water is full, the rival's win) leaves that program in front and its
    // keyboard where it is, while the game's windows take no input. Once the
    // user is back in the game, the box is in front and has the keyboard.
    // The stacking and the focus are the window manager's, so this runs
    // under one.
    void aBoxFromATimerStaysUnderAnotherProgram()
    {
        if (qEnvironmentVariableIsEmpty("VELK_TEST_WINDOW_MANAGER"))
            QSKIP("needs a window manager: with_xvfb.sh --window-manager");
        tk::QtDialogs dialogs;
        // In a corner, away from the other program.
        QWidget game;
        game.setGeometry(10, 10, 200, 100);
        QPushButton button(QStringLiteral("Passwort"), &game);
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
        game.show();
        game.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&game, 10000));
        QProcess other;
        QVERIFY(startOtherProgram(other));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);

        // A box comes centred on the screen, where the other program is.
        const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
        bool opened = false;
        bool underneath = false;
        bool leftTheKeyboard = false;
        bool inFront = false;
        bool tookTheKeyboard = false;
        QTimer::singleShot(0, &game, [&] {
            QMessageBox *box = findBox();
            // Whatever fails here, the box closes and the test goes on.
            const auto close = qScopeGuard([box] {
                if (box)
                    box->accept();
            });
            opened = box != nullptr;
            // What the window manager would do with a new window takes a moment.
            QTest::qWait(1000);
            underneath = onScreen(middle) == kOtherColour;
            leftTheKeyboard = QApplication::activeWindow() == nullptr;
            QTest::mouseClick(&button, Qt::LeftButton);
            // The user leaves the other program, and the game has the keyboard again.
            endOtherProgram(other);
            QTRY_VERIFY_WITH_TIMEOUT(box && box->isVisible() && QApplication::activeWindow() == box, 10000);
            tookTheKeyboard = true;
            QTRY_VERIFY_WITH_TIMEOUT(onScreen(middle) != kOtherColour, 10000);
            // The screen shows the box as the box draws itself.
            QTest::qWait(200);
            inFront = onScreen(middle) == box->grab().toImage().pixelColor(box->mapFromGlobal(middle));
        });
        dialogs.message(QStringLiteral("Verloren"));
        QVERIFY(opened);
        QVERIFY2(underneath, "the box came over the other program");
        QVERIFY2(leftTheKeyboard, "the box took the keyboard from the other program");
        QCOMPARE(clicks, 0);
        QVERIFY2(tookTheKeyboard, "back in the game, the box has not the keyboard");
        QVERIFY2(inFront, "back in the game, the box is not in front");
        endOtherProgram(other);
    }

    // Started, the game has the keyboard: the first key goes to the
    // settings window, with the pointer away from it. Without a window
    // manager nobody else gives a new window the keyboard.
    void theStartedGameHasTheKeyboard()
    {
        RealDesktop real;
        Game game(real.services);
        game.start();
        const Forms w = formsOf(game);
        QVERIFY(QTest::qWaitForWindowActive(w.Form1, 10000));
        QVERIFY(keys(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(w.Form2->isVisible(), 10000);
        QVERIFY(QTest::qWaitForWindowActive(w.Form2, 10000));
        QVERIFY(keys(QStringLiteral("4 2")));
        QTRY_COMPARE_WITH_TIMEOUT(w.Form2->Los2->text(), QStringLiteral("42"), 10000);
    }

    // Without a window manager X sends the keys where the pointer is, until
    // a program sets the keyboard to a window of its own, as Qt does for the
    // game. The pointer moved onto another program's window takes the
    // keyboard there, and back in the game brings it back; on the bare
    // screen, where nobody wants the keys, the game keeps them.
    void thePointerTakesTheKeyboardAlong()
    {
        if (!withoutAWindowManager())
            QSKIP("a window manager decides where the keyboard goes");
        RealDesktop real;
        Game game(real.services);
        game.start();
        const Forms w = formsOf(game);
        QVERIFY(QTest::qWaitForWindowActive(w.Form1, 10000));
        TForm2 *level = Moves::startLevel1(w, 1);
        QVERIFY(QTest::qWaitForWindowActive(level, 10000));
        QProcess other;
        const auto end = qScopeGuard([&other] { endOtherProgram(other); });
        QVERIFY(startOtherProgram(other, true));
        const QPoint inOther = QGuiApplication::primaryScreen()->geometry().bottomRight()
            - QPoint(kPassiveSize.width() / 2 + 20, kPassiveSize.height() / 2 + 20);
        QVERIFY(!level->frameGeometry().contains(inOther));

        // Into the game from the bare screen, then from the other program.
        QString typed;
        QString told;
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(pointerTo(middleOf(level)));
            QTRY_VERIFY_WITH_TIMEOUT(level->isActiveWindow(), 10000);
            QVERIFY(pointerTo(nowhere()));
            QVERIFY(keys(QStringLiteral("3")));
            typed += u'3';
            QTRY_COMPARE_WITH_TIMEOUT(level->Los2->text(), typed, 10000);
            QVERIFY(level->isActiveWindow());

            QVERIFY(pointerTo(inOther));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);
            QVERIFY(keys(QStringLiteral("5")));
            QTRY_COMPARE_WITH_TIMEOUT(keysOf(other, told), QString(round, u'5'), 10000);

            QVERIFY(pointerTo(middleOf(level)));
            QTRY_VERIFY_WITH_TIMEOUT(level->isActiveWindow(), 10000);
            QVERIFY(keys(QStringLiteral("7")));
            typed += u'7';
            QTRY_COMPARE_WITH_TIMEOUT(level->Los2->text(), typed, 10000);
            QVERIFY(pointerTo(nowhere()));
        }
        QCOMPARE(keysOf(other, told), QStringLiteral("55"));
        QCOMPARE(level->Los2->text(), QStringLiteral("3737"));
    }

    // A program that has set the keyboard to its own window keeps it while
    // the pointer crosses the game's windows and rests there: the keys typed
    // meanwhile are that program's.
    void anotherProgramKeepsTheKeyboard()
    {
        RealDesktop real;
        Game game(real.services);
        game.start();
        const Forms w = formsOf(game);
        QVERIFY(QTest::qWaitForWindowActive(w.Form1, 10000));
        TForm2 *level = Moves::startLevel1(w, 1);
        QVERIFY(QTest::qWaitForWindowActive(level, 10000));
        QProcess other;
        const auto end = qScopeGuard([&other] { endOtherProgram(other); });
        QVERIFY(startOtherProgram(other));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == nullptr, 10000);
        // The level's top left corner, which the other program leaves free.
        const QPoint inLevel = level->mapToGlobal(QPoint(60, 60));
        QVERIFY(onScreen(inLevel) != kOtherColour);
        for (const QPoint at : {inLevel, nowhere(), inLevel}) {
            QVERIFY(pointerTo(at));
            QTest::qWait(300);
        }
        QVERIFY(keys(QStringLiteral("9")));
        QString told;
        QTRY_COMPARE_WITH_TIMEOUT(keysOf(other, told), QStringLiteral("9"), 10000);
        QCOMPARE(level->Los2->text(), QString());
        QVERIFY(QApplication::activeWindow() == nullptr);
    }

    // After a lost race the lost clip, then level 3 standing still, are left
    // with keys a child knows: Escape, or Alt+F4, which the game answers
    // itself where no window manager does. Level 3 closed, the game ends.
    // The pointer stays away: the keyboard goes from the closed clip to
    // level 3 as a window manager would hand it on.
    void aLostRaceIsLeftByKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Escape") << QStringLiteral("Escape");
        QTest::newRow("Alt+F4") << QStringLiteral("alt+F4");
    }
    void aLostRaceIsLeftByKeys()
    {
        QFETCH(QString, key);
        RealDesktop real;
        Game game(real.services);
        game.start();
        const Forms w = formsOf(game);
        QVERIFY(QTest::qWaitForWindowActive(w.Form1, 10000));
        Moves::startLevel1(w, 1);
        for (int n : {1, 2}) {
            real.kit.dialogs.answerInput(passwordAfter(n));
            levelOf(w, n).password->click();
            real.kit.timers.advance(200);
            FilmFenster *clip = n == 1 ? static_cast<FilmFenster *>(w.Form3) : w.Form5;
            QVERIFY(clip->isVisible());
            clip->SpeedButton1->click();
        }
        QVERIFY(QTest::qWaitForWindowActive(w.Form6, 10000));
        // The rival runs to the end.
        for (int i = 0; i < 200 && !w.Form8->isVisible(); ++i)
            real.kit.timers.advance(1000);
        QVERIFY(w.Form8->isVisible());
        QVERIFY(real.kit.dialogs.texts().contains(QStringLiteral("Verloren")));
        QVERIFY(QTest::qWaitForWindowActive(w.Form8, 10000));

        QVERIFY(keys(key));
        QTRY_VERIFY_WITH_TIMEOUT(!w.Form8->isVisible(), 10000);
        QVERIFY(w.Form6->isVisible());
        QVERIFY(!real.kit.ended());
        QVERIFY(QTest::qWaitForWindowActive(w.Form6, 10000));
        QVERIFY(keys(key));
        QTRY_VERIFY_WITH_TIMEOUT(real.kit.process.ended, 10000);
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
