/*
 * Builds a window outline from ellipses and rectangles and cuts an X window to it. The chained Add
 * calls collect figures in client pixels, and At unites them into one region of screen pixels for
 * a given ratio. SetNativeShape takes such a device region as it is, while CoveringRegion converts
 * one back to logical units.
 */
#include "platform/forms/WindowShape.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <vector>

namespace orvo::forms {

WindowShape& WindowShape::AddEllipse(int left, int top, int right, int bottom) {
    figures_.push_back({true, left, top, right, bottom});
    return *this;
}

WindowShape& WindowShape::AddRectangle(int left, int top, int right, int bottom) {
    figures_.push_back({false, left, top, right, bottom});
    return *this;
}

namespace {

// The pixels whose centres lie in the ellipse inscribed in the box, drawn
// in by half a pixel less one screen pixel all round: the figures are
// painted that much inside their box, which shows once a client pixel is
// several of the screen's.
QRegion ScaledEllipse(const QRect& box, qreal ratio) {
    // At ratio 3 the inset is 1, so a box 30 pixels wide gets a horizontal radius of 14.
    const qreal inset = (ratio - 1) / 2;
    const qreal cx = box.x() + box.width() / 2.0, cy = box.y() + box.height() / 2.0;
    const qreal rx = box.width() / 2.0 - inset, ry = box.height() / 2.0 - inset;
    QRegion ellipse;
    if (rx <= 0 || ry <= 0) return ellipse;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const qreal dy = (y + 0.5 - cy) / ry;
        if (dy * dy >= 1) continue;
        const qreal half = rx * std::sqrt(1 - dy * dy);
        // Column x counts when its centre x + 0.5 lies within half of cx. With cx 15 and half 14,
        // that gives columns 1 to 28.
        const int left = int(std::ceil(cx - half - 0.5));
        const int right = int(std::floor(cx + half - 0.5));
        if (right >= left) ellipse += QRect(left, y, right - left + 1, 1);
    }
    return ellipse;
}

}  // namespace

QRegion WindowShape::At(qreal ratio) const {
    // Edges are scaled, not widths, so figures sharing an edge still meet after rounding: at 1.5,
    // edge 5 becomes 8 for both.
    const auto scaled = [ratio](int edge) { return qRound(edge * ratio); };
    QRegion shape;
    for (const Figure& f : figures_) {
        // QRect's corner is inclusive, hence the -1: edges 0 and 10 at 1.5 give pixels 0 to 14.
        const QRect box(QPoint(scaled(f.Left), scaled(f.Top)),
                        QPoint(scaled(f.Right) - 1, scaled(f.Bottom) - 1));
        if (!f.Ellipse)
            shape += box;
        else if (ratio == 1.0)
            shape += QRegion(box, QRegion::Ellipse);
        else
            shape += ScaledEllipse(box, ratio);
    }
    return shape;
}

namespace detail {

QRegion CoveringRegion(const QRegion& device, qreal ratio) {
    if (ratio == 1.0) return device;
    QRegion logical;
    for (const QRect& r : device) {
        // Rounds outwards so that no device pixel is lost. Device columns 3 to 7 at ratio 2 become
        // logical columns 1 to 3, which cover device columns 2 to 7.
        const int left = int(std::floor(r.left() / ratio));
        const int top = int(std::floor(r.top() / ratio));
        const int right = int(std::ceil((r.right() + 1) / ratio));
        const int bottom = int(std::ceil((r.bottom() + 1) / ratio));
        logical += QRect(left, top, right - left, bottom - top);
    }
    return logical;
}

void SetNativeShape(QWidget* window, const QRegion& device) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window->testAttribute(Qt::WA_WState_Created)) return;
    // This reply belongs to xcb's cache and must not be freed.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present) return;
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : device)
        rects.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                         std::uint16_t(r.height())});
    // Replaces any earlier bounding shape. An empty region sends no rectangles, which leaves
    // nothing of the window visible.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, std::uint32_t(rects.size()), rects.data());
    xcb_flush(c);
}

}  // namespace detail

}  // namespace orvo::forms
