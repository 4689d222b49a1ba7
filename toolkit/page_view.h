// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page shown in a window, drawn anew from its drawing at every paint.

#include "toolkit/services.h"

#include <QWidget>

namespace tk {

// Shows a page: its drawing paints into the control's whole rectangle, at the
// screen's own density, on every paint. It never takes the keyboard focus;
// screen readers see it as a picture with its accessible name, and read what
// the page says in its accessible description.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent);
    void setDrawing(PageDrawing drawing);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageDrawing drawing_;
};

} // namespace tk
