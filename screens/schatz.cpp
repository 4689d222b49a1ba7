// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/schatz.h"
#include "components/zahlbox.h"
#include "screens/aufgabe.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"
#include "toolkit/window_frame.h"

#include <algorithm>

namespace {

constexpr int kZielSpieler = 360; // the player's bar wins once it is longer
constexpr int kZielGegner = 362;  // the rival's bar wins once it is this long

// The rules of level 3.
constexpr int kStrecke = 361;            // the pixels a bar step divides
constexpr int kSchritteZugabe = 20;      // steps more than half the range
constexpr int kGegnerTakt = 3000;        // ms per step of the rival's bar (Timer1) on "schwer"
constexpr int kGegnerTaktLangsam = 4000; // on "Leicht" and "Unmöglich"
constexpr int kUebergabeTakt = 2;        // ms from the win to the won clip (Go)

} // namespace

Balken::Balken(QWidget *parent, const QRect &ort, int ziel) : QPushButton(parent), tk::Amount(this), ziel_(ziel)
{
    setGeometry(ort);
    setAutoDefault(false);
    setFocusPolicy(Qt::NoFocus);
}

void Balken::wachsen(int step)
{
    resize(width(), height() + step);
    tellAmount();
}

int Balken::amount() const
{
    return std::clamp(height() * 100 / ziel_, 0, 100);
}

QString Balken::amountSpoken() const
{
    return QStringLiteral("%1 % des Wegs zum Schatz").arg(amount());
}

TForm6::TForm6(tk::Services &services, Forms &forms)
    : tk::Form(services)
    , Timer1(services, kGegnerTakt, [this] { Timer1Timer(); })
    , Go(services, kUebergabeTakt, [this] { GoTimer(); })
    , forms_(forms)
{
    setFont(tk::sansFont());
    tk::setGround(this, palette().color(QPalette::Button));
    move(0, 5);
    resize(634, 452);

    Image1 = new tk::Picture(this);
    Image1->setGeometry(0, 0, 631, 450);
    Image1->setPicture(QStringLiteral(":/assets/race.png"), false, tk::Picture::Stretch);
    Image1->setAccessibleName(QStringLiteral("Rennen zum Schatz"));

    // The task and the answer box stand at the window's left edge, moved in
    // just far enough that the task's letters (the first one touched the
    // edge at x = 0) and the box's focus ring, which lies FocusRing::kWidth
    // pixels around the box, keep tk::kMargin from it.
    Los = new tk::Label(this);
    Los->move(tk::kMargin, 115);
    tk::setTextColour(Los, Qt::black);
    Los->adjustSize();

    Los2 = new TZahlbox(this);
    Los2->setGeometry(tk::kMargin + tk::FocusRing::kWidth, 128, 121, 21);
    Los2->setAccessibleName(QStringLiteral("Antwort"));
    Los2->onKeyUp = [this](int &key) { dispatch([this, &key] { Los2KeyUp(key); }); };
    verbindeAufgabe(*Los, *Los2);

    // The player's bar starts one pixel above the window's edge.
    // The player's bar has won once it is longer than kZielSpieler.
    Button1 = new Balken(this, kOrtBalken, kZielSpieler + 1);
    Button1->setAccessibleName(QStringLiteral("Dein Balken"));
    Button2 = new Balken(this, kOrtBalkenGegner, kZielGegner);
    Button2->setAccessibleName(QStringLiteral("Balken des Gegners"));

    // The answer box lies on the picture's orange and its yellow stripe: a
    // dark blue focus ring stands out from both.
    focusRing()->setColour(QColor(0, 0, 160));

    Los2->setFocus();
}

void TForm6::FormShow()
{
    // The ranges are still those of the last showing (zero at first), so the
    // first task is always 0 - 0 + 0.
    NeueAufgabe();
    bereichA_ = forms_.Form2->Notiz1.Integer1;
    bereichB_ = forms_.Form2->Notiz1.Integer1;
    schritt_ = kStrecke / (bereichA_ / 2 + kSchritteZugabe);
    if (bereichA_ == kBereichUnmoeglich || bereichA_ == kBereichLeicht)
        Timer1.setInterval(kGegnerTaktLangsam);
    Timer1.setEnabled(true);
}

void TForm6::NeueAufgabe()
{
    dreierAufgabe(services().random, bereichA_, bereichB_, *Los, *Los2);
    Los->adjustSize();
}

void TForm6::Los2KeyUp(int &key)
{
    pruefeAntwort(key, *Los2, *Los, services().dialogs, [this] {
        Button1->wachsen(schritt_);
        ++forms_.Form2->Leistung1.Richtige;
        Los2->clear();
        services().dialogs.message(kRichtig);
        // The rival may have won while "Richtig" was open; a decided race
        // stays decided.
        if (Button1->height() > kZielSpieler && !entschieden_) {
            entschieden_ = true;
            ++forms_.Form2->Leistung1.Gewonnen;
            services().dialogs.message(kGewonnen);
            Los2->setEnabled(false);
            Go.setEnabled(true);
        }
        NeueAufgabe();
    });
}

void TForm6::Timer1Timer()
{
    Button2->wachsen(schritt_);
    // Ticks go on under the won boxes until the won screen stops the timer;
    // they must not turn the win into a loss.
    if (Button2->height() >= kZielGegner && !entschieden_) {
        entschieden_ = true;
        Timer1.setEnabled(false);
        services().dialogs.message(kVerloren);
        Los2->setEnabled(false);
        // Nothing is left to do here but to leave, which ends the game: a
        // child does that with Escape too, as on the clip windows.
        setEscapeCloses(true);
        forms_.Form8->Show();
    }
}

void TForm6::GoTimer()
{
    // The won screen comes over this one, which stays visible behind it.
    forms_.Form7->Show();
}

void TForm6::FormClose()
{
    services().process.endNow();
}
