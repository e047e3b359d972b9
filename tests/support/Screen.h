#pragma once
// What the screen itself shows in a rectangle, as a person sees it: the X
// server's pixels, whichever window they belong to.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

namespace orvo::test {

inline QImage ScreenArea(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

}  // namespace orvo::test
