// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/view.h"

#include <QHideEvent>
#include <QPainter>
#include <QThread>

namespace clip {

View::View(QWidget *window) : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// At 1.5 or 2 the frame is scaled (and filtered) once, by libswscale, to what
// the screen shows.
QSize View::pixels() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void View::show(const QImage &picture)
{
    Q_ASSERT(QThread::currentThread() == thread());
    image_ = picture;
    released_ = false;
    update();
}

void View::hideEvent(QHideEvent *event)
{
    // Hidden by the game (not minimised by the user), a stopped clip's window
    // shows no picture again before its next clip.
    if (released_ && !event->spontaneous()) {
        image_ = QImage();
        if (onLetGo_)
            onLetGo_();
    }
}

void View::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (image_.isNull())
        painter.fillRect(rect(), palette().window());
    else if (image_.size() == pixels())
        painter.drawImage(0, 0, image_);
    else { // made for another size: the view resized or moved to another screen since
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
    }
}

} // namespace clip
