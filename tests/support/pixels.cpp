// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pixels.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

// Compares pixel colours by WCAG contrast and builds two measurements on that. Reading a text
// scans a rectangle for pixels close to the ink, gathers the others beside them and takes their
// most frequent colour as the ground. Measuring a patch floods outwards from a seed pixel instead.
// Both treat a contrast of up to 1.5 as the same colour, and no state is kept between calls.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb p) {
        const auto linear = [](int c) {
            const double s = c / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(p)) + 0.7152 * linear(qGreen(p)) + 0.0722 * linear(qBlue(p));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white gives (1 + 0.05) / (0 + 0.05) = 21, equal colours give 1, and the order of
    // the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb mostCommon(const QList<QRgb> &pixels)
{
    QHash<QRgb, int> count;
    for (QRgb p : pixels)
        ++count[p];
    QRgb best = 0;
    int most = 0;
    // On a tie the colour met first in the hash's order wins, not the first in the list; an empty
    // list gives 0.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return best;
}

TextReading readText(const QImage &shown, const QRect &area, QRgb ink, const QImage *bare)
{
    const QRect inside = area & shown.rect();
    const auto isLetter
        = [&](QPoint p) { return contrast(shown.pixel(p), ink) <= 1.5 && (!bare || bare->pixel(p) != shown.pixel(p)); };
    const QImage &ground = bare ? *bare : shown;
    TextReading reading;
    QList<QRgb> touching;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!isLetter({x, y}))
                continue;
            ++reading.inked;
            reading.bounds |= QRect(x, y, 1, 1);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint next(x + dx, y + dy);
                    // Neighbours may lie outside the area but not outside the picture. One that
                    // touches several letter pixels is added once for each, so it weighs more.
                    if (shown.rect().contains(next) && !isLetter(next))
                        touching << ground.pixel(next);
                }
        }
    // With no letters found, or nothing beside them, ground and ratio stay 0.
    if (!touching.isEmpty()) {
        reading.ground = mostCommon(touching);
        reading.ratio = contrast(ink, reading.ground);
    }
    return reading;
}

Patch patchAt(const QImage &shown, QPoint seed)
{
    Patch patch;
    if (!shown.rect().contains(seed))
        return patch;
    patch.colour = shown.pixel(seed);
    // Starts at the highest possible contrast, and stays there if the patch fills the picture.
    patch.edge = 21;
    // Compared with the seed, not the neighbour, so a gradual shade cannot carry the patch away
    // from its colour.
    const auto inPatch = [&](QPoint p) { return contrast(shown.pixel(p), patch.colour) <= 1.5; };
    QSet<quint64> seen; // by y * width + x
    const auto key = [&](QPoint p) { return quint64(p.y()) * quint64(shown.width()) + quint64(p.x()); };
    QList<QPoint> next{seed};
    seen.insert(key(seed));
    while (!next.isEmpty()) {
        const QPoint p = next.takeLast();
        ++patch.pixels;
        patch.bounds |= QRect(p, QSize(1, 1));
        if (p.x() == 0 || p.y() == 0 || p.x() == shown.width() - 1 || p.y() == shown.height() - 1)
            patch.open = true;
        for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = p + step;
            if (!shown.rect().contains(q) || seen.contains(key(q)))
                continue;
            if (inPatch(q)) {
                // Marked when queued, not when taken, so that no pixel is queued and counted
                // twice.
                seen.insert(key(q));
                next << q;
            } else {
                patch.edge = std::min(patch.edge, contrast(shown.pixel(q), patch.colour));
            }
        }
    }
    return patch;
}
