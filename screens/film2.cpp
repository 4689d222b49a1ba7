// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/film2.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "toolkit/controls.h"

namespace {

const QString kFilm = QStringLiteral("3.avi");

} // namespace

TForm5::TForm5(tk::Services &services, Forms &forms) : TForm3(services, forms)
{
    setWindowTitle(QStringLiteral("Nächster Level"));
    Label2->setText(kPasswortLevel3);
    passeAn(Label2);
    sagePasswortAn();
}

void TForm5::FormShow()
{
    // Level 2 is left: its hand-over and the water stop for good.
    forms_.Form4->stopGo();
    forms_.Form4->stopWater();
    spieleFilm(kFilm, kBild);
}

void TForm5::FormClose()
{
    MediaPlayer1->stop();
    forms_.Form6->Show();
    Hide();
}
