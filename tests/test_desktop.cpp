// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop seam on a real X server: whether the game has the keyboard, as
// the window system says, decides whether a window the game shows takes it
// and whether the game's windows come to the front.
// Run by with_xvfb.sh; a second run of this program is the other program
// that takes the keyboard away.

#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/qt_platform.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPixmapCache>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QScreen>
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
// The other program's window: magenta, over the middle of the screen.
const QColor kOtherColour(255, 0, 255);
const QSize kOtherSize(600, 500);

// The other program: one window that takes the keyboard and says so.
int otherProgram(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("anderes Programm"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kOtherColour);
    window.setPalette(palette);
    window.resize(kOtherSize);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(screen.center() - QPoint(kOtherSize.width() / 2, kOtherSize.height() / 2));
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

// Starts the other program and waits until it has the keyboard.
bool startOtherProgram(QProcess &other)
{
    other.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kOtherProgram)});
    return other.waitForReadyRead(20000) && other.readLine().trimmed() == "active";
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

// Dispatcher, timers and the rest as the fixture has them, with the real
// boxes, whose style draws icons on the window system's platform.
struct RealBoxes {
    fake::Timers timers;
    tk::QtDialogs dialogs;
    fake::Media media;
    fake::Sound sound;
    fake::Clock clock;
    fake::Random random{clock};
    fake::Process process;
    tk::Dispatcher dispatcher{dialogs};
    fake::Desktop desktop;
    fake::Paper paper;
    tk::Services services{timers, dialogs, media, sound, random, process, dispatcher, desktop, paper};
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb")); }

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
        RealBoxes kit;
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
