// SPDX-License-Identifier: GPL-3.0-or-later
// Measures on screenshots: how well two colours read against each other, and
// the colour most pixels of a region have.
#pragma once

#include <QList>
#include <QRgb>

// The contrast of two colours as readers of small text need it, from 1 to 21:
// the relative luminance of the lighter plus 0.05 over that of the darker plus
// 0.05. Text wants 4.5:1 or more.
double contrast(QRgb a, QRgb b);

// The colour most pixels of a list have.
QRgb mostCommon(const QList<QRgb> &pixels);
