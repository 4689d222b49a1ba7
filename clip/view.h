// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's picture: a child widget of the display window that paints the
// latest frame, converted and scaled smoothly by libswscale to the widget's
// own size in the screen's pixels. Before the
// first frame it paints the window's ground. GUI thread only, like every widget.
//
// A view whose clip is stopped keeps the last picture as one image of its own
// and lets the scaler and the frame buffer go; once its window is hidden it
// lets the picture go as well and paints the ground until the next frame.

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
    // The clip no longer plays: no more frames until the next show.
    void release();

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *event) override;

private:
    QSize pixels() const;
    QImage &canvas();

    Scaler scaler_;
    Buffer buffer_;
    QImage image_; // declared after its buffer, so it goes first
};

} // namespace clip
