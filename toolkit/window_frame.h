// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outer frame and caption of a window, for layouts given by outer size,
// and the room kept inside its edge.
#include <QSize>

namespace tk {

// The layouts give some windows by their outer size. A standard window at
// 96 dpi has a 4-pixel frame on each side and a caption of 23 pixels; a tool
// window's caption is 17 pixels. The client area is what remains.
inline constexpr int kFrame = 4;
inline constexpr int kCaption = 23;
inline constexpr int kToolCaption = 17;

inline QSize clientOfOuter(int width, int height, bool toolWindow = false)
{
    return {width - 2 * kFrame, height - 2 * kFrame - (toolWindow ? kToolCaption : kCaption)};
}

// The outer height of a standard window around a client area of this height.
inline int standardOuterHeight(int clientHeight)
{
    return clientHeight + 2 * kFrame + kCaption;
}

// The pixels kept free between the client area's edge and any text or focus
// ring in it: a letter or a ring at the very edge reads as cut off.
inline constexpr int kMargin = 2;

} // namespace tk
