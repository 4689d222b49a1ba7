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

// The view's size in the screen's pixels: at 1.5 or 2 the frame is scaled
// (and filtered) once, by libswscale, to what the screen shows.
QSize View::pixels() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

// The image the next frame is converted into, of the view's size in the
// screen's pixels. Its lines are aligned and the buffer padded, as
// libswscale's vector code writes whole blocks past the last pixel.
QImage &View::canvas()
{
    const QSize target = pixels();
    if (image_.size() != target || !buffer_) {
        image_ = QImage();
        const qsizetype stride = (qsizetype(qMax(1, target.width())) * 4 + 63) & ~qsizetype(63);
        buffer_.reset(static_cast<uchar *>(av_mallocz(size_t(stride * qMax(1, target.height()) + 256))));
        if (buffer_) {
            image_ = QImage(buffer_.get(), target.width(), target.height(), stride, QImage::Format_RGB32);
            image_.setDevicePixelRatio(devicePixelRatioF());
        }
    }
    return image_;
}

bool View::show(const AVFrame &frame)
{
    Q_ASSERT(QThread::currentThread() == thread());
    auto format = AVPixelFormat(frame.format);
    bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    // The JPEG formats are the plain ones at full range.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        format = AV_PIX_FMT_YUV420P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        format = AV_PIX_FMT_YUV422P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        format = AV_PIX_FMT_YUV444P;
        fullRange = true;
        break;
    default:
        break;
    }
    QImage &image = canvas();
    if (image.isNull())
        return false;
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, format, image.width(),
                                       image.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_)
        return false;
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    uint8_t *const target[] = {image.bits()};
    const int stride[] = {int(image.bytesPerLine())};
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, target, stride);
    update();
    return true;
}

void View::release()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!buffer_)
        return;
    // The picture in a buffer of its own, before the buffer goes.
    image_ = image_.copy();
    scaler_.reset();
    buffer_.reset();
}

void View::hideEvent(QHideEvent *event)
{
    // Hidden by the game (not minimised by the user), a stopped clip's window
    // shows no picture again before its next clip.
    if (!buffer_ && !event->spontaneous())
        image_ = QImage();
}

void View::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (image_.isNull())
        painter.fillRect(rect(), palette().window());
    else if (image_.size() == pixels())
        painter.drawImage(0, 0, image_);
    else { // a kept picture, the view resized or moved to another screen since
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), image_);
    }
}

} // namespace clip
