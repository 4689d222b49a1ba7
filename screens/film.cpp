// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film.h"
#include "screens/gefangen.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "toolkit/frame.h"
#include "toolkit/widgets.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QColor kDunkelgrau(45, 45, 45);
const QColor kGelb(255, 255, 0);
const QString kFilm = QStringLiteral("1.avi");
constexpr int kUnterDemBild = 210; // the first row below the clip's rectangle

} // namespace

void filmFenster(tk::Form &window, const QString &caption, int outerWidth, int outerHeight)
{
    window.setWindowTitle(caption);
    // A caption with only a close box; the frame stays sizable. An ordinary
    // window, not a tool window, so that task bars list it and a child can
    // get it back after minimising it.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint);
    window.setFont(tk::sansFont());
    tk::setGround(&window, kDunkelgrau);
    window.resize(tk::clientOfOuter(outerWidth, outerHeight, true));
    // move() places the outer frame, so centre the designed outer size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.x() + (area.width() - outerWidth) / 2,
                    area.y() + (area.height() - outerHeight) / 2);
    }
}

tk::SpeedButton *auswurfKnopf(tk::Form &window, const QRect &place, const QString &name)
{
    auto *button = new tk::SpeedButton(&window);
    const QString glyph = QStringLiteral(":/assets/eject.xpm");
    button->setIcon(tk::glyphIcon(glyph, true));
    button->setIconSize(tk::loadPicture(glyph, true).size());
    button->setGeometry(place);
    button->setAccessibleName(name);
    // Escape closes the window as the button does.
    window.setEscapeButton(button);
    return button;
}

void passeAn(tk::Label *label)
{
    // The label paints the window's ground behind its text, so nothing of
    // the window shows through the password.
    label->setAutoFillBackground(true);
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

void spieleFilm(tk::MediaPlayer &player, tk::Form &window, const QString &file, const QRect &rect)
{
    player.setFileName(file);
    player.open();
    player.setDisplay(&window);
    player.setDisplayRect(rect);
    player.play();
}

TForm3::TForm3(tk::Services &services, Forms &forms)
    : tk::Form(services), MediaPlayer1(services.media.create()), forms_(forms)
{
    filmFenster(*this, QStringLiteral("Nächste Level."), 265, 260);

    // The password is the one line a child must read. Beside the lead text
    // it would run under the eject button, so it takes a line of its own
    // below it, left of the button; both lines lie under the picture.
    Label1 = new tk::Label(QStringLiteral("Passwort für nächste Level heißt: "), this);
    tk::setTextColour(Label1, kGelb);
    Label1->move(0, kUnterDemBild);
    passeAn(Label1);

    SpeedButton1 = auswurfKnopf(*this, {232, 208, 25, 22}, QStringLiteral("Weiter"));
    onClick(SpeedButton1, [this] { SpeedButton1Click(); });

    Label2 = new tk::Label(kPasswortLevel2, this);
    tk::setTextColour(Label2, kGelb);
    passeAn(Label2);
    Label2->move(0, std::min(Label1->geometry().bottom() + 1, height() - Label2->height()));
}

void TForm3::FormShow()
{
    // Level 1 is over: no more ghosts behind the clip.
    forms_.Form2->Timer1.setEnabled(false);
    spieleFilm(*MediaPlayer1, *this, kFilm, QRect(10, 10, 200, 200));
}

void TForm3::FormClose()
{
    // Go would keep raising this window; it stops first.
    forms_.Form2->Go.setEnabled(false);
    MediaPlayer1->stop();
    forms_.Form4->Show();
    Hide();
}

void TForm3::SpeedButton1Click()
{
    Close();
}
