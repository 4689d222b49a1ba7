// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fonts the screens are laid out with and their ground and text colours.

#include <QColor>
#include <QFont>

class QWidget;

namespace tk {

// The window font of the layouts: a sans of 11 px character height, with
// narrow letters so the designed label widths hold their texts.
QFont sansFont(int pixelSize = 11, bool bold = false);
// The task fonts, a monospace.
QFont monoFont(int pixelSize, bool bold, bool italic);

// Sets a window's or control's background colour and fills it.
void setGround(QWidget *widget, const QColor &colour);
// Sets the text colour of a label or button.
void setTextColour(QWidget *widget, const QColor &colour);

} // namespace tk
