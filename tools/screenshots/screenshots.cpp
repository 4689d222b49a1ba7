// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every screen of the game into PNG files: the game's own windows and
// boxes, played through from the settings to the won screen on the offscreen
// platform. A box is shown as a desktop shows it, framed, over its framed
// level. Time on the levels is virtual, so the water and the rival move on
// at once; the clips play for real, so the cut-scenes show a frame of them.
// The random draw runs on a clock that starts at a fixed time of day and
// follows the virtual time, so every run shows the same tasks, and a player
// who takes a moment for each answer gets a new one.
//
// Usage: velk_screenshots <folder with the clips> <output folder>
// (tools/screenshots.sh builds and runs it for docs/screenshots/).

#include "app/game.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/ehrenurkunde.h"
#include "screens/film3.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fakes.h"
#include "tests/support/fixture.h"
#include "tests/support/paths.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_services.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"
#include "toolkit/window_frame.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void stop(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

class Camera {
public:
    explicit Camera(const QDir &folder) : folder_(folder) {}

    void shoot(const QPixmap &picture, const QString &name)
    {
        if (picture.isNull())
            stop(name + QStringLiteral(": nothing to draw"));
        const QString file = folder_.filePath(name + QStringLiteral(".png"));
        if (!picture.save(file, "PNG"))
            stop(QStringLiteral("cannot write ") + file);
        std::printf("%s\n", qPrintable(file));
    }

    void shoot(QWidget *window, const QString &name)
    {
        if (!window->isVisible())
            stop(name + QStringLiteral(": the window is not shown"));
        shoot(window->grab(), name);
    }

private:
    QDir folder_;
};

// The frame a desktop draws around a window: a border and a title bar with
// the game's icon, the caption and the buttons (a box has only the close
// button), of the sizes the layouts count with (window_frame.h).
void drawFrame(QPainter &painter, const QRect &outer, const QString &caption, bool box)
{
    const QColor border(200, 200, 200);
    const QColor bar(40, 78, 146); // white reads on it at about 8.6:1
    painter.fillRect(outer, border);
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    const QRect title(outer.left() + tk::kFrame, outer.top() + tk::kFrame, outer.width() - 2 * tk::kFrame,
                      tk::kCaption - 1);
    painter.fillRect(title, bar);

    // The buttons from the right: close, then maximise and minimise.
    const int side = title.height() - 6;
    QRect button(title.right() - 2 - side, title.top() + 3, side, side);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < (box ? 1 : 3); ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar.lighter(135));
        painter.drawRoundedRect(button, 2, 2);
        painter.setPen(QPen(Qt::white, 1.6));
        painter.setBrush(Qt::NoBrush);
        const QRect glyph = button.adjusted(5, 5, -5, -5);
        if (i == 0) {
            painter.drawLine(glyph.topLeft(), glyph.bottomRight());
            painter.drawLine(glyph.topRight(), glyph.bottomLeft());
        } else if (i == 1) {
            painter.drawRect(glyph);
        } else {
            painter.drawLine(glyph.bottomLeft(), glyph.bottomRight());
        }
        button.translate(-side - 3, 0);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect icon(title.left() + 4, title.center().y() - 7, 16, 16);
    painter.drawPixmap(icon, tk::gameIcon().pixmap(icon.size()));
    const QRect text(icon.right() + 6, title.top(), button.right() - icon.right() - 8, title.height());
    painter.setFont(tk::sansFont(12, true));
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignCenter, painter.fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
}

// A window with its frame, its outer top left corner at place.
void drawWindow(QPainter &painter, QWidget *window, QPoint place, bool box)
{
    const QPixmap client = window->grab();
    const QSize size = client.deviceIndependentSize().toSize();
    const QRect outer(place, size + QSize(2 * tk::kFrame, 2 * tk::kFrame + tk::kCaption));
    drawFrame(painter, outer, window->windowTitle(), box);
    painter.drawPixmap(place + QPoint(tk::kFrame, tk::kFrame + tk::kCaption), client);
}

// A box over the window it belongs to, as the player sees them on a desktop:
// both in their frames, the window where the game puts it (its designed
// place is its frame's corner), the box centred on the screen, where Qt puts
// a box of its own. The screen is the offscreen platform's (800 x 600), on
// which the box comes over the level as on the small screens the levels
// were laid out for; the picture is what the two windows cover of it.
QPixmap boxOver(QWidget *window, QWidget *box)
{
    const QSize frame(2 * tk::kFrame, 2 * tk::kFrame + tk::kCaption);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect windowOuter(window->pos(), window->size() + frame);
    QRect boxOuter(QPoint(), box->size() + frame);
    boxOuter.moveCenter(screen.center());
    const QRect shown = windowOuter.united(boxOuter) & screen;

    QPixmap picture(shown.size() * window->devicePixelRatio());
    picture.setDevicePixelRatio(window->devicePixelRatio());
    picture.fill(QColor(58, 58, 58)); // the desktop beside the windows
    QPainter painter(&picture);
    painter.translate(-shown.topLeft());
    drawWindow(painter, window, windowOuter.topLeft(), false);
    drawWindow(painter, box, boxOuter.topLeft(), true);
    return picture;
}

// The game's own boxes, each answered as soon as it is up: message boxes with
// "OK", the password box with the next password. A box can be photographed
// over its window first.
class Boxes : public tk::Dialogs {
public:
    explicit Boxes(Camera &camera) : camera_(camera) {}

    // The next box is photographed over window, as name.
    void photographNext(QWidget *window, const QString &name)
    {
        window_ = window;
        name_ = name;
    }
    QString password;

    void message(const QString &text) override
    {
        answerWhenUp();
        real_.message(text);
    }
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override
    {
        answerWhenUp();
        return real_.input(caption, prompt, defaultText);
    }
    void error(const QString &text) override { stop(QStringLiteral("error box: ") + text); }

private:
    void answerWhenUp()
    {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            if (window_) {
                camera_.shoot(boxOver(window_, box), name_);
                window_ = nullptr;
            }
            if (auto *input = qobject_cast<QInputDialog *>(box)) {
                input->setTextValue(password);
                input->accept();
            } else if (auto *message = qobject_cast<QMessageBox *>(box)) {
                message->button(QMessageBox::Ok)->click();
            }
        });
        poll->start(0);
    }

    tk::QtDialogs real_;
    Camera &camera_;
    QWidget *window_ = nullptr;
    QString name_;
};

// Real time for the clips: lets the player show its first frames.
void letClipPlay(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void expect(bool shown, const char *what)
{
    if (!shown)
        stop(QString::fromLatin1(what));
}

void run(Camera &camera)
{
    fake::Timers timers;
    Boxes boxes(camera);
    fake::Sound sound;
    fake::Clock clock;
    clock.follow = &timers;
    fake::Random random(clock);
    fake::Process process;
    // The certificate on a fixed day, with a name kept from an earlier win.
    fake::Paper paper;
    paper.keptTexts[Ehrenurkunde::kNameSchluessel] = QStringLiteral("Lena");
    // The clips and the window system are real.
    tk::QtServices real({.timers = &timers,
                         .dialogs = &boxes,
                         .sound = &sound,
                         .random = &random,
                         .process = &process,
                         .paper = &paper},
                        clipModulePath());
    Game game(real.services());
    const Forms w = formsOf(game);
    // Answers a task right (or off by one), after a moment's thought.
    auto answer = [&timers](TZahlbox *box, const tk::Label *task, bool right = true) {
        timers.advance(900);
        Fixture::answer(box, task->tag() + (right ? 0 : 1));
    };

    // Settings, on "schwer", where the ghost may come.
    game.start();
    w.Form1->RB2->click();
    camera.shoot(w.Form1, QStringLiteral("einstellungen"));
    w.Form1->BitBtn1->click();
    expect(w.Form2->isVisible(), "level 1 is not shown after OK");

    // Level 1: a wrong answer, three right ones and the box of the third,
    // then the ghost on the next roll.
    boxes.photographNext(w.Form2, QStringLiteral("fehler"));
    answer(w.Form2->Los2, w.Form2->Los, false);
    for (int i = 0; i < 3; ++i) {
        if (i == 2)
            boxes.photographNext(w.Form2, QStringLiteral("richtig"));
        answer(w.Form2->Los2, w.Form2->Los);
    }
    random.queued = {0};
    timers.advance(10000 - timers.now() % 10000);
    camera.shoot(w.Form2, QStringLiteral("stufe1"));

    // The password box, given the right password: on to the first clip.
    boxes.photographNext(w.Form2, QStringLiteral("passwort"));
    boxes.password = kPasswortLevel2;
    w.Form2->SpeedButton2->click();
    timers.advance(200);
    expect(w.Form3->isVisible(), "the first next-level screen is not shown");
    letClipPlay(1500);
    camera.shoot(w.Form3, QStringLiteral("naechste-stufe"));

    // Level 2: three right answers while the water rises.
    w.Form3->SpeedButton1->click();
    expect(w.Form4->isVisible(), "level 2 is not shown");
    for (int i = 0; i < 3; ++i)
        answer(w.Form4->Los2, w.Form4->Los);
    timers.advance(3000);
    camera.shoot(w.Form4, QStringLiteral("stufe2"));

    boxes.password = kPasswortLevel3;
    w.Form4->BitBtn1->click();
    timers.advance(100);
    expect(w.Form5->isVisible(), "the second next-level screen is not shown");
    w.Form5->SpeedButton1->click();
    expect(w.Form6->isVisible(), "level 3 is not shown");

    // Level 3: twelve right answers while the rival runs, then right answers
    // at once to the treasure and the won screen.
    for (int i = 0; i < 12; ++i)
        answer(w.Form6->Los2, w.Form6->Los);
    camera.shoot(w.Form6, QStringLiteral("stufe3"));
    for (int i = 0; i < 200 && w.Form6->Los2->isEnabled(); ++i)
        Fixture::answer(w.Form6->Los2, w.Form6->Los->tag());
    timers.advance(2);
    expect(w.Form7->isVisible(), "the won screen is not shown");
    letClipPlay(1500);
    camera.shoot(w.Form7, QStringLiteral("gewonnen"));

    // The certificate, over the won screen.
    w.Form7->UrkundeKnopf->click();
    expect(w.Form7->urkunde() && w.Form7->urkunde()->isVisible(), "the certificate is not shown");
    camera.shoot(w.Form7->urkunde(), QStringLiteral("urkunde"));
    game.release();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velk_screenshots <folder with the clips> <output folder>\n");
        return 2;
    }
    const QDir out(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    // The game opens its clips by their bare names.
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "no folder %s\n", argv[1]);
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("velk"));
    QApplication::setWindowIcon(tk::gameIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    Camera camera(out);
    try {
        run(camera);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velk_screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
