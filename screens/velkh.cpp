// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/velkh.h"
#include "components/zahlbox.h"
#include "screens/aufgabe.h"
#include "screens/film.h"
#include "screens/texts.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"

#include <QFontMetrics>

namespace {

const QColor kAqua(128, 255, 255);
const QColor kGruen(0, 128, 0);
constexpr int kGoTagUebergabe = 30; // Go.Tag while the hand-over closes this window

// The rules of level 1.
constexpr int kGespenstTakt = 10000;  // ms between two rolls for the ghost (Timer1)
constexpr int kGespenstDauer = 10000; // ms the ghost stays (Timer2)
constexpr int kUebergabeTakt = 200;   // ms from the last point or the password to the clip (Go)
// The ghost comes when a draw from 0 to kGespenstWurfSchwer - 1 (on "schwer")
// or to kGespenstWurf - 1 (otherwise) is below kGespenstTreffer.
constexpr int kGespenstWurfSchwer = 400; // on "schwer"
constexpr int kGespenstWurf = 200;       // on the other ranges
constexpr int kGespenstTreffer = 5;

} // namespace

TForm2::TForm2(tk::Services &services, Forms &forms)
    : tk::Form(services)
    , Timer1(services, kGespenstTakt, [this] { Timer1Timer(); })
    , Timer2(services, kGespenstDauer, [this] { Timer2Timer(); })
    , Go(services, kUebergabeTakt, [this] { GoTimer(); })
    , forms_(forms)
{
    Notiz1.Color1 = 0xC0C0C0; // silver
    Notiz1.Integer1 = kBereichSchwer;
    Notiz1.Integer2 = kBereichSchwer - kBereichBAbstand;
    Notiz1.Byte1 = kGespenstAn;

    setFont(tk::sansFont());
    tk::setGround(this, kAqua);
    // Shown at the top left of the screen; the window refuses every change of
    // its size.
    move(0, 0);
    setFixedSize(640, 456);

    Image1 = new tk::Picture(this);
    Image1->setGeometry(0, -7, 640, 468);
    Image1->setPicture(QStringLiteral(":/assets/castle.png"), true, tk::Picture::Stretch);
    Image1->setAccessibleName(QStringLiteral("Burg"));

    Los = new tk::Label(QStringLiteral("0 + 0 = 0"), this);
    Los->setFont(tk::monoFont(19, false, true));
    Los->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Los->setGeometry(kOrtLos);
    // The task's black letters stand on the brown castle wall, where they read
    // at under 3:1. A white ring around the glyphs gives every character a
    // light ground of its own, so the task reads at full contrast in the
    // window-text colour it has always had.
    Los->setHalo(Qt::white);

    Image2 = new tk::Picture(this);
    Image2->setGeometry(kOrtGespenst);
    Image2->setPicture(QStringLiteral(":/assets/ghost.png"), true, tk::Picture::Stretch);
    Image2->setAccessibleName(QStringLiteral("Velkgespenst"));
    Image2->hide();

    Pun = new tk::Gauge(this);
    Pun->setColours(Qt::black, QColor(128, 128, 128));
    // The gauge lies on the tower's black window and fills in black, so the
    // filled part would melt into the window and the grey bar seem to shrink
    // away. A one-pixel white ring around the bar, as around the task's
    // letters, keeps both parts seen at every step; the bar keeps its
    // designed place and colours, the ring lies around it.
    Pun->setRing(Qt::white);
    Pun->setGeometry(kOrtPun.adjusted(-1, -1, 1, 1));
    Pun->setMaximum(15);
    Pun->setValue(0);
    Pun->setAccessibleName(QStringLiteral("Punkte"));
    Pun->setSpokenFormat(QStringLiteral("%1 von %2 Punkten"));

    Label1 = new tk::Label(QStringLiteral("Punkte:"), this);
    Label1->move(40, 112);
    tk::setTextColour(Label1, Qt::white);
    Label1->adjustSize();

    SpeedButton2 = new tk::SpeedButton(this);
    SpeedButton2->setText(QStringLiteral("Passwort"));
    SpeedButton2->setGeometry(kOrtPasswort);
    tk::setTextColour(SpeedButton2, kGruen);
    onClick(SpeedButton2, [this] { SpeedButton2Click(); });
    passwortKnopf(*SpeedButton2);

    Los2 = new TZahlbox(this);
    Los2->setGeometry(kOrtLos2);
    Los2->setFont(tk::monoFont(27, true, true));
    Los2->setAccessibleName(QStringLiteral("Antwort"));
    Los2->onKeyUp = [this](int &key) { dispatch([this, &key] { Los2KeyUp(key); }); };
    verbindeAufgabe(*Los, *Los2);
    Los2->setFocus();
}

void TForm2::FormShow()
{
    // The first clip follows this level: its player loads meanwhile.
    services().media.prepare();
    bereichA_ = Notiz1.Integer1;
    bereichB_ = Notiz1.Integer2;
    Pun->setMaximum(bereichA_ >> 1);
    passeLosAn();
    Rechnen();
}

void TForm2::passeLosAn()
{
    // The longest task of the chosen ranges must show whole. Where it does
    // not fit the designed width, the label grows to the left from its right
    // edge, which meets the answer box; otherwise it keeps its designed place.
    const QString laengste
        = QStringLiteral("%1 - %2 =").arg(std::max(0, bereichA_ - 1)).arg(std::max(0, bereichB_ - 1));
    const int breite = std::max(kOrtLos.width(), QFontMetrics(Los->font()).horizontalAdvance(laengste) + 2);
    Los->setGeometry(std::max(0, kOrtLos.x() + kOrtLos.width() - breite), kOrtLos.y(), breite, kOrtLos.height());
}

void TForm2::Rechnen()
{
    tk::Random &random = services().random;
    random.randomize();
    int a, b;
    do {
        a = random.draw(bereichA_);
        b = random.draw(bereichB_);
    } while (b > a);
    stelleAufgabe(*Los, *Los2, QStringLiteral("%1 - %2 =").arg(a).arg(b), a - b);
}

void TForm2::Los2KeyUp(int &key)
{
    pruefeAntwort(key, *Los2, *Los, services().dialogs, [this] {
        ++richtige_;
        ++Leistung1.Richtige;
        Pun->setValue(richtige_);
        Los2->clear();
        services().dialogs.message(kRichtig);
        if ((bereichA_ >> 1) == richtige_) {
            ++Leistung1.Gewonnen;
            services().dialogs.message(kNaechsteLevel);
            Los2->setEnabled(false);
            Go.setEnabled(true);
        }
        Rechnen();
    });
}

void TForm2::Timer1Timer()
{
    if (Notiz1.Byte1 != kGespenstAn)
        return;
    tk::Random &random = services().random;
    random.randomize();
    const int n = bereichA_ == kBereichSchwer ? kGespenstWurfSchwer : kGespenstWurf;
    if (random.draw(n) >= kGespenstTreffer)
        return;
    Image2->show();
    Timer2.setEnabled(true);
    services().sound.playLoop(kGespenstSound);
    Rechnen();
}

void TForm2::Timer2Timer()
{
    Rechnen();
    services().sound.stop();
    Image2->hide();
}

void TForm2::SpeedButton2Click()
{
    if (passwortRichtig(services().dialogs, kPasswortLevel2))
        Go.setEnabled(true);
}

void TForm2::GoTimer()
{
    Go.setTag(kGoTagUebergabe);
    forms_.Form3->Show();
    Close();
}

void TForm2::FormClose()
{
    if (Go.tag() != kGoTagUebergabe)
        services().process.endNow();
}
