// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film.h"
#include "screens/gefangen.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"
#include "toolkit/window_frame.h"

#include <QFontMetrics>

namespace {

const QColor kGelb(255, 255, 0);
const QString kFilm = QStringLiteral("1.avi");
constexpr int kUnterDemBild = 210; // the first row below the clip's rectangle

} // namespace

void passeAn(tk::Label *label)
{
    // The label paints the window's ground behind its text, so nothing of
    // the window shows through the password.
    label->setAutoFillBackground(true);
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

TForm3::TForm3(tk::Services &services, Forms &forms)
    : FilmFenster(services, forms, QStringLiteral("Nächste Level."), {265, 260})
{
    // The password is the one line a child must read. Beside the lead text
    // it would run under the eject button, so it takes a line of its own
    // below it, left of the button; both lines lie under the picture.
    Label1 = new tk::Label(QStringLiteral("Passwort für nächste Level heißt: "), this);
    tk::setTextColour(Label1, kGelb);
    // Both lines keep the room at the window's left edge, and the password
    // at its bottom edge, whatever letters it has.
    Label1->move(tk::kMargin, kUnterDemBild);
    passeAn(Label1);

    auswurfKnopf(kAuswurf, QStringLiteral("Weiter"));

    Label2 = new tk::Label(kPasswortLevel2, this);
    tk::setTextColour(Label2, kGelb);
    passeAn(Label2);
    Label2->move(tk::kMargin, std::min(Label1->geometry().bottom() + 1, height() - tk::kMargin - Label2->height()));
    sagePasswortAn();
}

void TForm3::sagePasswortAn()
{
    // A screen reader would reach the two labels only by reading the window
    // by hand: the window and the eject button say the password themselves.
    ansage(Label1->text() + Label2->text());
}

void TForm3::FormShow()
{
    // Level 1 is over: no more ghosts behind the clip.
    forms_.Form2->stopGhost();
    spieleFilm(kFilm, kBild);
}

void TForm3::FormClose()
{
    // Go would keep raising this window; it stops first.
    forms_.Form2->stopGo();
    MediaPlayer1->stop();
    forms_.Form4->Show();
    Hide();
}
