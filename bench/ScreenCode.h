#pragma once
// The frame code a row of the screen shows: the test clips' bars read from
// the root window, that is, from what the screen shows, not from a player.
#include "support/FrameCode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace orvo::bench {

// The code one screen row shows across x .. x + width, -1 when unreadable.
inline int CodeOfRow(Display* display, ::Window root, int x, int width, int y, int screenWidth, int screenHeight) {
    const int x0 = std::max(x, 0), x1 = std::min(x + width, screenWidth);
    if (x1 - x0 < 2 * orvo::test::kFrameCodeBars || y < 0 || y >= screenHeight || x0 != x)
        return -1;  // the code is read across the whole width: it must be on screen
    XImage* image = XGetImage(display, root, x0, y, unsigned(x1 - x0), 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int code = -1;
    if (image->bits_per_pixel == 32) {
        const QImage row(reinterpret_cast<const uchar*>(image->data), image->width, 1, image->bytes_per_line,
                         QImage::Format_RGB32);
        // The clip is black and white bars; a window of anything else can
        // read as a code by chance, so nearly every pixel must be one of two.
        int grey = 0;
        for (int i = 0; i < row.width(); ++i) {
            const int g = qGray(row.pixel(i, 0));
            grey += g > 48 && g < 208;
        }
        if (grey * 50 <= row.width())
            code = orvo::test::DecodeFrameNumber(row);
    }
    XDestroyImage(image);
    return code;
}

}  // namespace orvo::bench
