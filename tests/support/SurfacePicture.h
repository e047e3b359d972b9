#pragma once
// What the video surface shows a person: on the direct path the pixels the X
// server holds for its window, otherwise what the widget paints.
#include "platform/media/VideoSurface.h"
#include "support/FrameCode.h"
#include "support/Screen.h"

#include <QImage>

namespace orvo::test {

inline QImage ShownPicture(VideoSurface* surface) {
    if (!surface)
        return {};
    return surface->Direct() ? surface->Frame() : surface->grab().toImage();
}

// What the screen shows over the whole surface, as far as it lies on the
// screen: whatever window is in front there, and no crop to the size of
// the frame the server last drew.
inline QImage ScreenOverSurface(VideoSurface* surface) {
    if (!surface || !surface->isVisible())
        return {};
    const QRect placed(surface->mapToGlobal(QPoint(0, 0)), surface->size());
    const QRect shown = placed & QGuiApplication::primaryScreen()->geometry();
    return shown.isEmpty() ? QImage() : ScreenArea(shown);
}

// Whether a test clip's picture fills the whole image: each of its bars one
// clean shade over its whole band, top to bottom, as the frame number says.
// A picture drawn into a corner, or cropped, leaves bands of two shades.
// Frame 0 is all black, like an empty window, and never counts.
inline bool PictureFills(const QImage& image) {
    const int number = DecodeFrameNumber(image);
    if (number <= 0)
        return false;
    const int w = image.width(), h = image.height();
    for (int k = 0; k < kFrameCodeBars; ++k) {
        const bool white = (number >> k) & 1;
        // Away from the bars' edges, which scaling blends.
        for (const double across : {0.2, 0.5, 0.8})
            for (const int y : {1, h / 4, h / 2, 3 * h / 4, h - 2}) {
                const int grey = qGray(image.pixel(int((k + across) * w / kFrameCodeBars), y));
                if (white ? grey < 192 : grey > 64)
                    return false;
            }
    }
    return true;
}

}  // namespace orvo::test
