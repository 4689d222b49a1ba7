// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/urkundenblatt.h"
#include "components/leistung.h"
#include "components/notiz.h"
#include "toolkit/pictures.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// The game's colours. Every text stands on white: black at 21:1, the brown of
// the castle and the race's ledges at 7.9:1, the green of level 1's
// "Passwort" at 5.1:1. The orange of the race course only frames.
const QColor kWeiss(255, 255, 255);
const QColor kSchwarz(0, 0, 0);
const QColor kBraun(128, 64, 0);
const QColor kGruen(0, 128, 0);
const QColor kOrange(255, 128, 64);
const QColor kGelb(255, 255, 0);

// The frame: an orange band, then a thin brown line inside it.
constexpr QRectF kBand{70, 70, 2830, 1960};
constexpr qreal kBandBreite = 60;
constexpr QRectF kLinie{150, 150, 2670, 1800};
constexpr qreal kLinienBreite = 10;

// The pictures, each on a board of its own beside the texts: the ghost, white
// on its see-through black, on the castle's brown; the treasure on the race
// course's orange.
constexpr QRectF kOrtGespenstTafel{290, 600, 363, 560};
constexpr QRectF kOrtGespenst{326.5, 692, 290, 375};
constexpr QRectF kOrtSchatz{2317, 600, 363, 560};
// The treasure in the race picture (468 pixels wide): the jewel, its rays
// and the top of its pillar.
constexpr QRectF kSchatzImBild{180, 204, 96, 148};
constexpr qreal kRennenBreite = 468;

// The two columns of the results: labels end left of the middle, values
// begin right of it.
constexpr qreal kMitte = kBand.center().x();
constexpr qreal kSpalt = 25;

// The name's letters: this large, or as small as this for a long name.
constexpr qreal kNameGross = 170;
constexpr qreal kNameKlein = 100;

QFont schrift(qreal groesse, bool fett)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(groesse));
    font.setBold(fett);
    // The same advances at every scale, so the layout never moves.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QString schwierigkeit(int bereich)
{
    switch (bereich) {
    case kBereichLeicht:
        return QStringLiteral("Leicht");
    case kBereichSchwer:
        return QStringLiteral("schwer");
    case kBereichUnmoeglich:
        return QStringLiteral("Unmöglich");
    default:
        return {};
    }
}

QString datumText(const QDate &datum)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(datum, QStringLiteral("d. MMMM yyyy"));
}

QString nameText(const QString &name)
{
    QString text = name;
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return text.simplified();
}

UrkundenBlatt::UrkundenBlatt(const UrkundenDaten &daten) : daten_(daten)
{
    const auto zeile
        = [this](const QString &text, const QRectF &ort, const QFont &font, const QColor &farbe, int ausrichtung) {
              zeilen_.append({text, ort, font, farbe, ausrichtung});
          };
    const int mitte = Qt::AlignHCenter | Qt::AlignVCenter;

    zeile(QStringLiteral("Urkunde"), QRectF(700, 230, 1570, 380), schrift(330, true), kBraun, mitte);
    zeile(QStringLiteral("für"), QRectF(700, 640, 1570, 110), schrift(85, false), kSchwarz, mitte);
    const QString name = nameText(daten_.name);
    if (!name.isEmpty()) {
        // A long name is drawn smaller, down to a size that still stands out
        // from the lines below; one longer still is shortened with "…". A
        // little room is left, as printers and screens round the letters'
        // widths apart.
        const qreal breite = kOrtName.width() * 0.97;
        QFont font = schrift(kNameGross, true);
        for (qreal groesse = kNameGross; groesse > kNameKlein; groesse -= 10) {
            font = schrift(groesse, true);
            if (QFontMetricsF(font).horizontalAdvance(name) <= breite)
                break;
            font = schrift(kNameKlein, true);
        }
        zeile(QFontMetricsF(font).elidedText(name, Qt::ElideRight, breite, Qt::TextSingleLine), kOrtName, font,
              kSchwarz, mitte);
    }
    zeile(QStringLiteral("hat bei „Die Velk!“ gewonnen."), QRectF(700, 1010, 1570, 110), schrift(85, false), kSchwarz,
          mitte);

    const QStringList namen{QStringLiteral("Schwierigkeitsgrad:"), QStringLiteral("Gewonnene Level:"),
                            QStringLiteral("Richtige Antworten:")};
    const QStringList werte{schwierigkeit(daten_.bereich),
                            QStringLiteral("%1 von %2").arg(daten_.gewonnen).arg(kLevelZahl),
                            QString::number(daten_.richtige)};
    for (int i = 0; i < namen.size(); ++i) {
        const qreal y = 1180 + i * 120;
        zeile(namen[i], QRectF(kMitte - kSpalt - 900, y, 900, 110), schrift(85, false), kSchwarz,
              Qt::AlignRight | Qt::AlignVCenter);
        zeile(werte[i], QRectF(kMitte + kSpalt, y, 900, 110), schrift(85, true), kGruen,
              Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The date over its line on the left; on the right a line to sign on.
    zeile(datumText(daten_.datum), QRectF(350, 1560, 900, 110), schrift(85, false), kSchwarz, mitte);
    zeile(QStringLiteral("Datum"), QRectF(350, 1700, 900, 80), schrift(60, false), kBraun, mitte);
    zeile(QStringLiteral("Unterschrift"), QRectF(1720, 1700, 900, 80), schrift(60, false), kBraun, mitte);
}

QString UrkundenBlatt::vorgelesen() const
{
    QStringList teile;
    for (int i = 0; i < zeilen_.size(); ++i) {
        const Zeile &z = zeilen_[i];
        // A label and its value make one line: "Richtige Antworten: 12".
        if (z.text.endsWith(u':') && i + 1 < zeilen_.size()) {
            teile << z.text + u' ' + zeilen_[++i].text;
            continue;
        }
        teile << z.text;
    }
    return teile.join(u'\n');
}

QTransform UrkundenBlatt::abbildung(const QRectF &ziel)
{
    const qreal mass = std::min(ziel.width() / kBreite, ziel.height() / kHoehe);
    QTransform t;
    t.translate(ziel.center().x() - kBreite * mass / 2, ziel.center().y() - kHoehe * mass / 2);
    t.scale(mass, mass);
    return t;
}

void UrkundenBlatt::zeichne(QPainter &painter, const QRectF &ziel) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(abbildung(ziel), true);
    painter.setClipRect(QRectF(0, 0, kBreite, kHoehe));
    painter.fillRect(QRectF(0, 0, kBreite, kHoehe), kWeiss);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kOrange, kBandBreite, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(kBand);
    painter.setPen(QPen(kBraun, kLinienBreite, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(kLinie);
    // A yellow jewel in each corner of the band.
    painter.setPen(QPen(kBraun, 4));
    painter.setBrush(kGelb);
    for (const QPointF &ecke : {kBand.topLeft(), kBand.topRight(), kBand.bottomLeft(), kBand.bottomRight()}) {
        QPainterPath stein;
        stein.moveTo(ecke + QPointF(0, -45));
        stein.lineTo(ecke + QPointF(45, 0));
        stein.lineTo(ecke + QPointF(0, 45));
        stein.lineTo(ecke + QPointF(-45, 0));
        stein.closeSubpath();
        painter.drawPath(stein);
    }

    // The pictures from their drawings at twice the size, the sharpest there
    // is, each on its board with a brown rim.
    const auto tafel = [&painter](const QRectF &ort, const QColor &grund, const std::function<void()> &bild) {
        QPainterPath rand;
        rand.addRoundedRect(ort, 40, 40);
        painter.save();
        painter.setClipPath(rand, Qt::IntersectClip);
        painter.fillRect(ort, grund);
        bild();
        painter.restore();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kBraun, 12));
        painter.drawPath(rand);
    };
    tafel(kOrtGespenstTafel, kBraun, [&painter] {
        const QPixmap gespenst = tk::loadPicture(QStringLiteral(":/assets/ghost.png"), true, 2);
        painter.drawPixmap(kOrtGespenst, gespenst, QRectF(gespenst.rect()));
    });
    tafel(kOrtSchatz, kOrange, [&painter] {
        const QPixmap rennen = tk::loadPicture(QStringLiteral(":/assets/race.png"), false, 2);
        const qreal pixel = rennen.width() / kRennenBreite;
        painter.drawPixmap(kOrtSchatz, rennen, QRectF(kSchatzImBild.topLeft() * pixel, kSchatzImBild.size() * pixel));
    });

    // The lines to write on: the date's, the signature's, and the name's
    // where there is no name.
    painter.setPen(QPen(kSchwarz, 6));
    painter.drawLine(QPointF(350, 1690), QPointF(1250, 1690));
    painter.drawLine(QPointF(1720, 1690), QPointF(2620, 1690));
    if (nameText(daten_.name).isEmpty())
        painter.drawLine(QPointF(kOrtName.left() + 150, kNamenslinieY), QPointF(kOrtName.right() - 150, kNamenslinieY));

    for (const Zeile &z : zeilen_) {
        painter.setFont(z.schrift);
        painter.setPen(z.farbe);
        // Plain text in one line: markup and line breaks in a name are
        // drawn as what they are.
        painter.drawText(z.ort, z.ausrichtung | Qt::TextSingleLine, z.text);
    }
    painter.restore();
}
