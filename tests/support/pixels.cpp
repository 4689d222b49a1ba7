// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pixels.h"

#include <QHash>

#include <algorithm>
#include <cmath>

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
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb mostCommon(const QList<QRgb> &pixels)
{
    QHash<QRgb, int> count;
    for (QRgb p : pixels)
        ++count[p];
    QRgb best = 0;
    int most = 0;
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
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint next(x + dx, y + dy);
                    if (shown.rect().contains(next) && !isLetter(next))
                        touching << ground.pixel(next);
                }
        }
    if (!touching.isEmpty()) {
        reading.ground = mostCommon(touching);
        reading.ratio = contrast(ink, reading.ground);
    }
    return reading;
}
