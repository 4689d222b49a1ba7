// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's picture: a child widget of the display window that paints the
// latest picture, made by the decoding thread at the widget's own size in the
// screen's pixels (clip/picture_convert.h). Before the first picture it
// paints the window's ground. GUI thread only, like every widget.
//
// A view whose clip is stopped keeps the last picture; once its window is
// hidden it lets the picture go as well and paints the ground until the next.

#include <QImage>
#include <QWidget>

#include <functional>

namespace clip {

class View final : public QWidget {
public:
    explicit View(QWidget *window);
    // The view's size in the screen's pixels, and their ratio to its own.
    QSize pixels() const;
    // Paints the picture from now on.
    void show(const QImage &picture);
    bool hasPicture() const { return !image_.isNull(); }
    // The clip no longer plays: no more pictures until the next show.
    void release() { released_ = true; }
    // Runs when the view lets the picture go; whoever keeps a copy for it
    // lets go too.
    void setOnLetGo(std::function<void()> onLetGo) { onLetGo_ = std::move(onLetGo); }

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *event) override;

private:
    QImage image_;
    bool released_ = false;
    std::function<void()> onLetGo_;
};

} // namespace clip
