// SPDX-License-Identifier: GPL-3.0-or-later
// Measures on screenshots: how well two colours read against each other, the
// colour most pixels of a region have, and how a text reads on the ground its
// letters touch.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>

// The contrast of two colours as readers of small text need it, from 1 to 21:
// the relative luminance of the lighter plus 0.05 over that of the darker plus
// 0.05. Text wants 4.5:1 or more.
double contrast(QRgb a, QRgb b);

// The colour most pixels of a list have.
QRgb mostCommon(const QList<QRgb> &pixels);

// How a text of one colour reads in a picture.
struct TextReading {
    int inked = 0;    // pixels that count as its letters
    QRect bounds;     // the rectangle around them, in the picture's pixels
    QRgb ground = 0;  // the colour most pixels touching the letters have
    double ratio = 0; // the text's colour against that ground
};

// The text of colour ink within area of shown. The text is smoothed, so a
// pixel counts as a letter's where it is within 1.5:1 of ink. The ground is
// the colour most of the other pixels touching the letters have.
// With bare, the same picture with the text drawn invisible: a letter's pixel
// must also differ from bare (a picture or glyph of the text's colour beside
// it is no letter), and the ground is read from bare, so that the smoothed
// edge of a letter counts as what lies beneath it.
TextReading readText(const QImage &shown, const QRect &area, QRgb ink, const QImage *bare = nullptr);

// A patch of one colour in a picture: the pixels joined to seed (side by
// side, not corner to corner) that are within 1.5:1 of the seed's colour.
// It is seen as a shape of its own where it stays clear of the picture's
// border (so a picture taken with a margin around a shape tells whether the
// shape runs into its surroundings) and what touches it stands out from it.
struct Patch {
    QRgb colour = 0;   // the seed's colour
    int pixels = 0;    // how many pixels it has
    QRect bounds;      // the rectangle around them
    bool open = false; // it reaches the picture's border
    double edge = 0;   // the lowest contrast of a pixel touching it against its colour
};
Patch patchAt(const QImage &shown, QPoint seed);
