#pragma once
// What the video surface shows a person: on the direct path the pixels the X
// server holds for its window, otherwise what the widget paints.
#include "platform/media/VideoSurface.h"

#include <QImage>

namespace orvo::test {

inline QImage ShownPicture(VideoSurface* surface) {
    if (!surface)
        return {};
    return surface->Direct() ? surface->Frame() : surface->grab().toImage();
}

}  // namespace orvo::test
