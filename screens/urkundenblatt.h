// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The certificate's page: what it says, where each text stands, and drawing
// it at any size onto any painter (the window, a printer, a PDF file).

#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>

class QPainter;

// What the certificate tells.
struct UrkundenDaten {
    QString name; // as the child typed it; may be empty, long or odd
    QDate datum;
    int bereich = 0;  // the difficulty's range: Notiz1.Integer1
    int gewonnen = 0; // levels won
    int richtige = 0; // right answers
};

// The difficulty as the settings window names it: "Leicht", "schwer" or
// "Unmöglich"; empty for a range the settings never set.
QString schwierigkeit(int bereich);

// The date as the certificate writes it: "12. März 2025".
QString datumText(const QDate &datum);

// A name as the certificate draws it: every line break, tab and other control
// character a blank, blanks at the ends and runs of them gone. Markup stays
// text.
QString nameText(const QString &name);

// The page, laid out once for its data in its own units: A4 landscape in
// tenths of a millimetre, white, with an orange frame, the ghost on the left,
// the treasure on the right and the texts between. Drawn, it is scaled to fit
// the rectangle given and centred there, so it is as sharp as the device
// draws: a window, a printer's page, a PDF file.
class UrkundenBlatt {
public:
    static constexpr qreal kBreite = 2970;
    static constexpr qreal kHoehe = 2100;

    // One text of the page: one drawText, in one font and colour, on white.
    struct Zeile {
        QString text;
        QRectF ort; // in the page's units
        QFont schrift;
        QColor farbe;
        int ausrichtung; // Qt::Alignment flags
    };

    explicit UrkundenBlatt(const UrkundenDaten &daten);

    const QList<Zeile> &zeilen() const { return zeilen_; }
    // Everything the page says, line by line, for screen readers.
    QString vorgelesen() const;

    // From the page's units to the rectangle's: scaled to fit, centred.
    static QTransform abbildung(const QRectF &ziel);
    void zeichne(QPainter &painter, const QRectF &ziel) const;

    // Where the name goes; the name is shortened with "…" to its width.
    static constexpr QRectF kOrtName{700, 760, 1570, 220};
    // Without a name, a line to write it on by hand.
    static constexpr qreal kNamenslinieY = 950;

private:
    UrkundenDaten daten_;
    QList<Zeile> zeilen_;
};
