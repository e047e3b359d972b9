/*
 * Speaks to the X server directly over Qt's own xcb connection, for window properties and
 * geometry. Each setter that takes a widget first checks that a native window or its handle
 * exists, then asks for the connection, which is null on other platforms and ends the call
 * quietly. Requests are flushed at once, and their errors are not waited for here.
 */
#include "platform/forms/WindowFrame.h"

#include <QGuiApplication>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace orvo::forms::detail {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 has the server create a missing atom, so no atom comes back only when the request
    // fails. Waiting for the reply costs a round trip.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Asked before winId(), which would itself create a missing native window.
bool HasXWindow(const QWidget* w) { return w->windowHandle() && w->windowHandle()->handle(); }

}  // namespace

MotifHints ToolWindowHints(bool resizable) {
    MotifHints hints;
    // Only fields flagged here count. Resizable gives Functions 4 | 2 = 6, otherwise 4;
    // Decorations is 2 | 8 = 10 either way.
    hints.Flags = mwm::kFunctionsField | mwm::kDecorationsField;
    hints.Functions = mwm::kFuncMove | (resizable ? mwm::kFuncResize : 0);
    hints.Decorations = mwm::kDecorBorder | mwm::kDecorTitle;
    return hints;
}

void SetToolWindowHints(QWidget* window, bool resizable) {
    xcb_connection_t* c = window->windowHandle() ? X11Connection() : nullptr;
    if (!c) return;
    const xcb_atom_t atom = Atom(c, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE) return;
    const MotifHints hints = ToolWindowHints(resizable);
    // The property's type is the same atom as its name; the length counts 32-bit items, 20 / 4 =
    // 5.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom, atom, 32,
                        sizeof(hints) / 4, &hints);
    xcb_flush(c);
}

void SetTransientFor(QWidget* window, QWidget* owner) {
    xcb_connection_t* c = HasXWindow(window) && HasXWindow(owner) ? X11Connection() : nullptr;
    if (!c) return;
    const auto to = static_cast<xcb_window_t>(owner->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &to);
    xcb_flush(c);
}

namespace {

void Configure(QWidget* w, std::uint16_t mask, const std::uint32_t* values) {
    // internalWinId() gives 0 for a widget without a native window, where winId() would make one.
    xcb_connection_t* c = w->internalWinId() ? X11Connection() : nullptr;
    if (!c) return;
    xcb_configure_window(c, static_cast<xcb_window_t>(w->internalWinId()), mask, values);
    xcb_flush(c);
}

}  // namespace

void SetNativeGeometry(QWidget* child, const QRect& device) {
    // The values must follow the mask bits from lowest to highest: x, y, width, height. A negative
    // x of -10 travels as 4294967286, whose low 16 bits the server reads as -10.
    const std::uint32_t values[] = {std::uint32_t(device.x()), std::uint32_t(device.y()), std::uint32_t(device.width()),
                                    std::uint32_t(device.height())};
    Configure(child, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
              values);
}

void SetNativeSize(QWidget* window, const QSize& device) {
    // Without the x and y bits in the mask, the request leaves the position alone.
    const std::uint32_t values[] = {std::uint32_t(device.width()), std::uint32_t(device.height())};
    Configure(window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

}  // namespace orvo::forms::detail
