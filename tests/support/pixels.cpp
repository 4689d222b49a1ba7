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
