// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film4.h"
#include "screens/film.h"
#include "screens/schatz.h"
#include "toolkit/widgets.h"

namespace {

const QString kFilm = QStringLiteral("4.avi");

} // namespace

TForm8::TForm8(tk::Services &services, Forms &forms)
    : tk::Form(services), MediaPlayer1(services.media.create()), forms_(forms)
{
    filmFenster(*this, QStringLiteral("Verloren"), 393, 324);
    SpeedButton1 = auswurfKnopf(*this, {6, 272, 371, 22}, QStringLiteral("Schließen"));
    onClick(SpeedButton1, [this] { SpeedButton1Click(); });
}

void TForm8::FormShow()
{
    forms_.Form6->Timer1.setEnabled(false);
    forms_.Form6->Go.setEnabled(false);
    spieleFilm(*MediaPlayer1, *this, kFilm, QRect(10, 10, 320, 240));
}

// Only the clip stops; closing then hides this window, and level 3 is left
// for the player to close.
void TForm8::FormClose()
{
    MediaPlayer1->stop();
}

void TForm8::SpeedButton1Click()
{
    Close();
}
