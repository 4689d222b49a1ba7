// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/page_view.h"
#include "toolkit/accessible.h"

#include <QPainter>

namespace tk {

// Keeps one drawing callback, which setDrawing replaces and paintEvent runs again at each repaint.
PageView::PageView(QWidget *parent) : QWidget(parent)
{
    installAccessibleFactory();
    setFocusPolicy(Qt::NoFocus);
}

void PageView::setDrawing(PageDrawing drawing)
{
    drawing_ = std::move(drawing);
    update();
}

void PageView::paintEvent(QPaintEvent *)
{
    // Until setDrawing has supplied a callable there is nothing to run.
    if (!drawing_)
        return;
    QPainter painter(this);
    drawing_(painter, QRectF(rect()));
}

} // namespace tk
