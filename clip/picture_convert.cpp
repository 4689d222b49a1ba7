// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/picture_convert.h"

namespace clip {

namespace {

// A picture at three bytes a pixel: a quarter less than the screen's four,
// for each of the pictures the clip holds at once (the one shown and those
// queued), and the painter reads it as it draws.
constexpr AVPixelFormat kPictureFormat = AV_PIX_FMT_RGB24;
constexpr QImage::Format kImageFormat = QImage::Format_RGB888;
constexpr int kBytesPerPixel = 3;

// An image of that many pixels whose lines are aligned and whose buffer is
// padded, as libswscale's vector code writes whole blocks past the last
// pixel. The image frees the buffer when its last copy goes, on whichever
// thread that is.
QImage paddedImage(QSize pixels)
{
    const qsizetype stride = (qsizetype(pixels.width()) * kBytesPerPixel + 63) & ~qsizetype(63);
    auto *buffer = static_cast<uchar *>(av_mallocz(size_t(stride * pixels.height() + 256)));
    if (!buffer)
        return {};
    return QImage(buffer, pixels.width(), pixels.height(), stride, kImageFormat, &av_free, buffer);
}

} // namespace

QImage PictureConverter::convert(const AVFrame &frame, QSize pixels, qreal ratio)
{
    if (pixels.width() < 1 || pixels.height() < 1)
        return {};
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
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, format, pixels.width(),
                                       pixels.height(), kPictureFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_)
        return {};
    QImage image = paddedImage(pixels);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    uint8_t *const target[] = {image.bits()};
    const int stride[] = {int(image.bytesPerLine())};
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, target, stride);
    return image;
}

} // namespace clip
