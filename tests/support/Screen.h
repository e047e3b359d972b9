#pragma once
// What the screen itself shows in a rectangle, as a person sees it: the X
// server's pixels, whichever window they belong to.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QTest>

#include "support/XWindows.h"

namespace orvo::test {

inline QImage ScreenArea(const QRect& r) {
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// What the screen shows in a rectangle of the X server's own pixels (the
// root window's), on a scaled screen or across monitors of other scales.
inline QImage RootPixels(const QRect& r) {
    xcb_connection_t* c = x::Connection();
    x::Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x::Root(c), std::int16_t(r.x()),
                                          std::int16_t(r.y()), std::uint16_t(r.width()),
                                          std::uint16_t(r.height()), ~0u),
                            nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < r.width() * r.height() * 4) return {};
    return QImage(xcb_get_image_data(reply.get()), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32)
        .copy();
}

// Whether the screen, over the part of the window that lies on it, shows
// what the window paints itself: no other window covers any of it. Only
// the window's shape counts, where it has one. For windows Qt paints (not
// the video surface, whose frames come from outside).
// A template, so that tests without widgets can take the header.
template <class Widget>
::testing::AssertionResult ScreenShowsWindow(Widget* window) {
    if (!window->isVisible()) return ::testing::AssertionFailure() << "the window is hidden";
    // Where the server has the window, not where Qt last heard it is.
    const QRect placed = x::ClientRect(static_cast<xcb_window_t>(window->winId()));
    const QRect shown = placed & QGuiApplication::primaryScreen()->geometry();
    if (shown.isEmpty()) return ::testing::AssertionFailure() << "the window lies off the screen";
    const QImage own =
        window->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(shown.translated(-placed.topLeft()));
    const QImage screen = ScreenArea(shown).convertToFormat(QImage::Format_RGB32);
    if (own.size() != screen.size()) return ::testing::AssertionFailure() << "the window's picture has another size";
    const QRegion shape = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
    const QPoint offset = shown.topLeft() - placed.topLeft();
    int differing = 0, compared = 0;
    QPoint first;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            if (!shape.contains(QPoint(x, y) + offset)) continue;
            ++compared;
            if (own.pixel(x, y) != screen.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of " << compared
                                         << " pixels of the window at " << shown.x() << "," << shown.y() << " "
                                         << shown.width() << "x" << shown.height()
                                         << " show something else, the first at " << first.x() << "," << first.y();
}

// The screen shows the window once the window manager has handled all that
// came before (it may lift another window over it only then) and the window
// has painted what it was asked to; otherwise the last reason why not, and
// a screenshot beside the others.
template <class Widget>
::testing::AssertionResult WaitScreenShowsWindow(Widget* window, int timeoutMs = 20000) {
    if (!x::WindowManagerRoundTrip(static_cast<xcb_window_t>(window->winId())))
        return ::testing::AssertionFailure() << "the window manager did not answer";
    ::testing::AssertionResult shown = ScreenShowsWindow(window);
    if (!QTest::qWaitFor([&] { return bool(shown = ScreenShowsWindow(window)); }, timeoutMs))
        ScreenArea(QGuiApplication::primaryScreen()->geometry()).save(x::ShotName(QStringLiteral("not-in-front")));
    return shown;
}

}  // namespace orvo::test
