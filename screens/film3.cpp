// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film3.h"
#include "screens/schatz.h"

namespace {

const QString kFilm = QStringLiteral("5.avi");

} // namespace

TForm7::TForm7(tk::Services &services, Forms &forms)
    : FilmFenster(services, forms, QStringLiteral("Gewonnen"), {357, 340})
{
    auswurfKnopf({5, 288, 340, 22}, QStringLiteral("Schließen"));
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
