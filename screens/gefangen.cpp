// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/gefangen.h"
#include "components/zahlbox.h"
#include "screens/aufgabe.h"
#include "screens/film2.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>

#include <algorithm>

namespace {

const QColor kWasser(0, 255, 255); // aqua
constexpr int kZiel = 10;          // the foothold's top below this wins the level

// The rules of level 2.
constexpr int kWasserLinksTakt = 400;   // ms per row of the left water column (Timer1)
constexpr int kWasserLinksZeilen = 449; // its rows, counted down from the bottom
constexpr int kWasserHauptTakt = 800;   // ms per row of the main water area (Timer2)
constexpr int kWasserHauptZeilen = 457; // its rows
constexpr int kUebergabeTakt = 100;     // ms from the last step or the password to the clip (Go)
// The climb step is the outer height over this many steps more than half the range.
constexpr int kSchritteZugabe = 20;

} // namespace

Wasser::Wasser(QWidget *parent, int rowWidth) : QWidget(parent), tk::Amount(this), rowWidth_(rowWidth)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Wasser::steigen(int r)
{
    if (r >= oberste_)
        return;
    oberste_ = r;
    // Only the new row needs painting; the rest of the window stays as it is.
    update(0, r, rowWidth_, 1);
    tellAmount();
}

int Wasser::amount() const
{
    const int rows = height();
    if (rows <= 0 || oberste_ >= rows)
        return 0;
    return (rows - std::max(oberste_, 0)) * 100 / rows;
}

QString Wasser::amountSpoken() const
{
    return QStringLiteral("zu %1 % voll").arg(amount());
}

Tritt::Tritt(QWidget *parent, const QRect &ort, int ziel)
    : tk::Label(parent), tk::Amount(this), start_(ort.top()), ziel_(ziel)
{
    setGeometry(ort);
}

int Tritt::amount() const
{
    // The way is done once the top stands above the goal row.
    const int weg = start_ - ziel_ + 1;
    return std::clamp((start_ - y()) * 100 / weg, 0, 100);
}

QString Tritt::amountSpoken() const
{
    return QStringLiteral("%1 % des Wegs nach oben").arg(amount());
}

void Tritt::moveEvent(QMoveEvent *event)
{
    tk::Label::moveEvent(event);
    tellAmount();
}

void Wasser::paintEvent(QPaintEvent *event)
{
    if (oberste_ >= height())
        return;
    QRegion water = QRect(0, oberste_, rowWidth_, height() - oberste_) & event->rect();
    for (const QWidget *dry : trocken_)
        if (dry && dry->isVisible())
            water -= QRect(mapFromParent(dry->pos()), dry->size());
    QPainter painter(this);
    for (const QRect &part : water)
        painter.fillRect(part, kWasser);
}

TForm4::TForm4(tk::Services &services, Forms &forms)
    : tk::Form(services)
    , Timer1(
          services, kWasserLinksTakt, [this] { Timer1Timer(); }, kWasserLinksZeilen)
    , Timer2(
          services, kWasserHauptTakt, [this] { Timer2Timer(); }, kWasserHauptZeilen)
    , Go(services, kUebergabeTakt, [this] { GoTimer(); })
    , forms_(forms)
{
    setFont(tk::sansFont());
    // The button face of the platform, as on the other screens; the foothold
    // is filled with it too.
    tk::setGround(this, palette().color(QPalette::Button));
    move(-2, 2);
    resize(635, 454);

    // The picture reaches 7 pixels above the client area and past its right
    // and bottom edges.
    Image1 = new tk::Picture(this);
    Image1->setGeometry(0, -7, 641, 480);
    Image1->setPicture(QStringLiteral(":/assets/shaft.png"), false, tk::Picture::Stretch);
    Image1->setAccessibleName(QStringLiteral("Schacht"));

    // The water lies above the scene and beneath everything the child needs:
    // the task, the prisoner, his foothold and the two controls. The left
    // column's rows are 41 pixels wide, so its last two columns stay free.
    Image3 = new Wasser(this, 41);
    Image3->setGeometry(1, 17, 43, 438);
    Image3->setAccessibleName(QStringLiteral("Wasser links"));
    Image4 = new Wasser(this, 585);
    Image4->setGeometry(48, 0, 585, 457);
    Image4->setAccessibleName(QStringLiteral("Wasser im Schacht"));

    Los = new tk::Label(QStringLiteral("Los"), this);
    Los->setGeometry(282, 429, 121, 13);
    Los->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tk::setTextColour(Los, Qt::yellow);
    // The yellow task reads well only on the dark shaft (about 10:1); on the
    // aqua water it would fade to about 1.2:1. So the task always stands on
    // a dry patch of the picture, as a right answer's repaint shows it,
    // however high the water has risen around it.
    Image3->trockenUnter(Los);
    Image4->trockenUnter(Los);
    // The dry patch is not dark everywhere: the light grey lamp pole runs up
    // through the task's column, and yellow on it reads at under 2:1. A black
    // ring around the glyphs gives every character its own dark ground,
    // wherever the climb has brought the task.
    Los->setHalo(Qt::black);

    // Own size from the top left: the box shows the picture's top 73 rows.
    Image2 = new tk::Picture(this);
    Image2->setGeometry(88, 360, 40, 73);
    Image2->setPicture(QStringLiteral(":/assets/prisoner.png"), true, tk::Picture::OwnSize);
    Image2->setAccessibleName(QStringLiteral("Gefangener"));

    Label1 = new Tritt(this, QRect(91, 424, 37, 13), kZiel);
    Label1->setAutoFillBackground(true); // the window's colour, a light block under his feet
    Label1->setAccessibleName(QStringLiteral("Höhe des Gefangenen"));

    Los2 = new TZahlbox(this);
    Los2->setGeometry(152, 424, 121, 21);
    Los2->setAccessibleName(QStringLiteral("Antwort"));
    Los2->onKeyUp = [this](int &key) { dispatch([this, &key] { Los2KeyUp(key); }); };
    verbindeAufgabe(*Los, *Los2);

    auto *passwort = new tk::Button(QStringLiteral("Passwort"), this);
    BitBtn1 = passwort;
    BitBtn1->setGeometry(kOrtPasswort);
    BitBtn1->setFont(tk::sansFont(11, true));
    tk::setTextColour(BitBtn1, Qt::yellow);
    // Yellow on the light button face is nearly invisible (about 1:1): the
    // caption carries the task's black ring, so it reads at full contrast in
    // the yellow it has always had.
    passwort->setHalo(Qt::black);
    BitBtn1->setAutoDefault(false);
    tk::pressOnEnter(BitBtn1);
    onClick(BitBtn1, [this] { BitBtn1Click(); });
    passwortKnopf(*BitBtn1);

    setTabOrder(Los2, BitBtn1);
    Los2->setFocus();
}

void TForm4::FormShow()
{
    // The ranges are still those of the last showing (zero at first), so the
    // first task is always 0 - 0 + 0.
    Rechnen();
    bereichA_ = forms_.Form2->Notiz1.Integer1;
    bereichB_ = forms_.Form2->Notiz1.Integer1;
    // The outer height is read before the window appears: at the first
    // showing no frame is known yet, and the standard one stands in.
    schritt_ = services().desktop.outerHeight(this) / (bereichA_ / 2 + kSchritteZugabe);
    Timer1.setEnabled(true);
}

void TForm4::Rechnen()
{
    dreierAufgabe(services().random, bereichA_, bereichB_, *Los, *Los2);
}

void TForm4::Los2KeyUp(int &key)
{
    pruefeAntwort(key, *Los2, *Los, services().dialogs, [this] {
        for (QWidget *w : {static_cast<QWidget *>(Image2), static_cast<QWidget *>(Label1), static_cast<QWidget *>(Los)})
            w->move(w->x(), w->y() - schritt_);
        ++forms_.Form2->Leistung1.Richtige;
        Los2->clear();
        services().dialogs.message(kRichtig);
        if (Label1->y() < kZiel) {
            ++forms_.Form2->Leistung1.Gewonnen;
            services().dialogs.message(kNaechsteLevel);
            Los2->setEnabled(false);
            weiter();
        }
        Rechnen();
    });
}

namespace {

// One tick of a water timer: its Tag counts the rows still to come, and the
// row drawn is the value after the count-down.
void wasserZeile(tk::Timer &timer, Wasser &area)
{
    timer.setTag(timer.tag() - 1);
    area.steigen(timer.tag());
}

} // namespace

void TForm4::Timer1Timer()
{
    wasserZeile(Timer1, *Image3);
    if (Timer1.tag() == 0) {
        Timer1.setEnabled(false);
        Timer2.setEnabled(true);
    }
}

void TForm4::Timer2Timer()
{
    wasserZeile(Timer2, *Image4);
    if (Timer2.tag() == 0) {
        Timer2.setEnabled(false);
        services().dialogs.message(kVerloren);
        Close();
    }
}

void TForm4::BitBtn1Click()
{
    if (passwortRichtig(services().dialogs, kPasswortLevel3))
        weiter();
}

void TForm4::weiter()
{
    // A box open while Go hands over (the password box, or "Nächste Level"
    // then the password box) may close after the next-level screen has
    // stopped Go: enabling it again would show that screen a second time.
    if (!uebergeben_)
        Go.setEnabled(true);
}

void TForm4::GoTimer()
{
    uebergeben_ = true;
    forms_.Form5->Show();
    Hide();
}

void TForm4::FormClose()
{
    services().process.endNow();
}
