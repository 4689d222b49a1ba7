// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A decoded frame turned into a picture the view can paint: converted to
// 32-bit RGB and scaled smoothly by libswscale to the view's size in the
// screen's pixels, so that at a scale factor of 1.5 or 2 the frame is
// filtered once, to what the screen shows.
//
// Threads: no Qt object; used by one thread at a time (the player's decoding
// thread). The images it makes own their memory and may go to any thread.

#include "clip/av_handle.h"

#include <QImage>

namespace clip {

class PictureConverter {
public:
    // The frame as an image of that many pixels, painted at that device
    // pixel ratio; a null image when it cannot be converted.
    QImage convert(const AVFrame &frame, QSize pixels, qreal ratio);

private:
    Scaler scaler_;
};

} // namespace clip
