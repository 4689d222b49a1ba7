// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film3.h"
#include "screens/schatz.h"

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
}

void TForm7::FormShow()
{
    // The race is decided; level 3 stays behind this window, standing still.
    forms_.Form6->stopGo();
    forms_.Form6->stopRival();
    spieleFilm(kFilm, QRect(10, 10, 330, 250));
}

void TForm7::FormClose()
{
    MediaPlayer1->stop();
    services().process.endNow();
}
