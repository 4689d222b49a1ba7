// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film3.h"
#include "screens/ehrenurkunde.h"
#include "screens/schatz.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"

#include <QShortcut>

namespace {

const QString kFilm = QStringLiteral("5.avi");

} // namespace

TForm7::TForm7(tk::Services &services, Forms &forms)
    : FilmFenster(services, forms, QStringLiteral("Gewonnen"), {357, 340})
{
    // A pixel narrower than designed (340): the client area is 349 wide, and
    // the focus ring, three pixels around the button, keeps tk::kMargin from
    // both edges.
    auswurfKnopf({5, 288, 339, 22}, QStringLiteral("Schließen"));

    // In the free row between the picture (which ends at 260) and the eject
    // button (from 288), as wide as the eject: nothing of the window's design
    // moves. Made after the eject button, so the first Tab still reaches
    // that one.
    auto *knopf = new tk::Button(QStringLiteral("Urkunde"), this);
    UrkundeKnopf = knopf;
    knopf->setFont(tk::sansFont(12, true));
    knopf->setGeometry(kOrtUrkunde);
    knopf->setAutoDefault(false);
    // Tab reaches it and Enter or Space presses it; a click opens the
    // certificate, which takes the keyboard itself.
    knopf->setFocusPolicy(Qt::TabFocus);
    knopf->setAccessibleName(QStringLiteral("Urkunde"));
    knopf->setAccessibleDescription(
        QStringLiteral("Öffnet deine Urkunde zum Drucken oder Speichern. Tastenkürzel: Alt+U"));
    tk::pressOnEnter(knopf);
    tk::arrowsStay(knopf);
    auto *kuerzel = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_U), knopf);
    connect(kuerzel, &QShortcut::activated, knopf, &QAbstractButton::click);
    onClick(knopf, [this] { UrkundeKnopfClick(); });
}

void TForm7::FormShow()
{
    // The race is decided; level 3 stays behind this window, standing still.
    forms_.Form6->stopGo();
    forms_.Form6->stopRival();
    spieleFilm(kFilm, QRect(10, 10, 330, 250));
}

void TForm7::UrkundeKnopfClick()
{
    if (!urkunde_)
        urkunde_ = new Ehrenurkunde(services(), forms_, this);
    urkunde_->Show();
}

void TForm7::FormClose()
{
    MediaPlayer1->stop();
    services().process.endNow();
}
