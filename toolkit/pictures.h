// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures from the resources: the shared cache, the Picture control, glyphs, drawings at 2x.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

namespace tk {

// A picture from the resources; with transparent set, the colour of its
// bottom-left pixel is see-through wherever it occurs. Each picture is
// decoded once and then shared; one of at most 256 colours (every drawing
// of the game) is held at a byte a pixel. For a screen whose device pixel ratio is
// above 1 the picture's drawing at twice the size ("name@2x.png" beside it)
// is taken where there is one: its pixmap has the ratio 2, so it covers
// the same size on screen with finer pixels. At ratio 1 it is not read.
QPixmap loadPicture(const QString &resource, bool transparent, qreal ratio = 1);

// The program's icon, shared by every window of the game. Each size the
// desktop asks for, at the screen's density, is drawn from the icon's drawing
// (assets/icon.svg, flat rectangles on a grid of 32) with crisp edges: a
// pixel takes the colour of the rectangle its centre lies in, as the SVG's
// crisp edges are rendered. The desktop is offered it at 16, 32, 48 and 64.
QIcon gameIcon();

// A button glyph from the resources (see loadPicture). On dense screens it
// is drawn from its drawing at twice the size; any scaling left over is
// pixel by pixel, so its edges stay sharp instead of being blurred. It is
// decoded when first drawn.
QIcon glyphIcon(const QString &resource, bool transparent);

// A picture control: stretched to its box or drawn at its own size from the
// top left, scaled smoothly wherever its pixels and the screen's differ. It
// never takes the keyboard focus; screen readers see it as a
// picture with its accessible name. The picture is decoded when it is first
// painted, so windows that are never shown cost nothing at start-up, and
// given back by release(), when its window is put away. A click runs
// onClick.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum Fit { Stretch, OwnSize };
    explicit Picture(QWidget *parent);
    void setPicture(const QString &resource, bool transparent, Fit fit);
    // Lets go of the decoded picture, here and in the shared cache; the next
    // paint decodes it again. Others that hold it keep theirs.
    void release();
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString resource_;
    QPixmap pixmap_;
    qreal ratio_ = 0; // the device pixel ratio pixmap_ was chosen for
    bool transparent_ = false;
    Fit fit_ = Stretch;
};

} // namespace tk
