// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's picture: a child widget of the display window that paints the
// latest frame, converted by libswscale to the widget's own size. Before the
// first frame it paints the window's ground. GUI thread only, like every widget.

#include "clip/av_handle.h"

#include <QImage>
#include <QWidget>

namespace clip {

class View final : public QWidget {
public:
    explicit View(QWidget *window);
    // Converts the frame into the view's image and repaints. False when the
    // frame cannot be converted (the view keeps what it showed).
    bool show(const AVFrame &frame);
    bool hasPicture() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage &canvas();

    Scaler scaler_;
    Buffer buffer_;
    QImage image_; // declared after its buffer, so it goes first
};

} // namespace clip
