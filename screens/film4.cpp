// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film4.h"
#include "screens/schatz.h"

namespace {

const QString kFilm = QStringLiteral("4.avi");

} // namespace

TForm8::TForm8(tk::Services &services, Forms &forms)
    : FilmFenster(services, forms, QStringLiteral("Verloren"), {393, 324})
{
    auswurfKnopf({6, 272, 371, 22}, QStringLiteral("Schließen"));
}

void TForm8::FormShow()
{
    forms_.Form6->stopRival();
    forms_.Form6->stopGo();
    spieleFilm(kFilm, QRect(10, 10, 320, 240));
}

// Only the clip stops; closing then hides this window, and level 3 is left
// for the player to close.
void TForm8::FormClose()
{
    MediaPlayer1->stop();
}
