#pragma once
// The X server as another client sees it: window properties, what a window
// manager made of a window, and the requests a window manager or a taskbar
// sends. A connection of its own, apart from the program's.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace orvo::test::x {

inline xcb_connection_t* Connection() {
    static xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    return c;
}

// The readers below take the connection to ask on; without one, this
// process's own display.
inline xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
inline xcb_window_t Root() { return Root(Connection()); }

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}
inline xcb_atom_t Atom(const char* name) { return Atom(Connection(), name); }

inline std::string AtomName(xcb_atom_t atom) {
    xcb_connection_t* c = Connection();
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
    if (!r) return {};
    return std::string(xcb_get_atom_name_name(r.get()), static_cast<size_t>(xcb_get_atom_name_name_length(r.get())));
}

// A property of 32-bit items, whatever its type; empty when it is not set.
inline std::vector<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, const char* name) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr),
        &std::free);
    if (!r || r->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(r.get()) / 4);
}
inline std::vector<std::uint32_t> Property32(xcb_window_t window, const char* name) {
    return Property32(Connection(), window, name);
}

inline std::vector<std::string> AtomNames(xcb_window_t window, const char* name) {
    std::vector<std::string> names;
    for (std::uint32_t atom : Property32(window, name)) names.push_back(AtomName(atom));
    return names;
}

inline std::string Text(xcb_connection_t* c, xcb_window_t window, const char* name) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                               nullptr),
        &std::free);
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<size_t>(xcb_get_property_value_length(r.get())));
}
inline std::string Text(xcb_window_t window, const char* name) { return Text(Connection(), window, name); }

// The window manager that has taken the screen, by the name it gives itself;
// empty on a bare server.
inline std::string WindowManager() {
    const auto check = Property32(Root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty()) return {};
    return Text(check[0], "_NET_WM_NAME");
}

inline bool UnderWindowManager() { return !WindowManager().empty(); }

// What the window manager's frame adds around a client window.
struct Extents {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

inline std::optional<Extents> FrameExtents(xcb_window_t window) {
    const auto v = Property32(window, "_NET_FRAME_EXTENTS");
    if (v.size() != 4) return std::nullopt;
    return Extents{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

// Where the client window lies on the screen, as the server has it.
inline QRect ClientRect(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, Root(c), 0, 0), nullptr), &std::free);
    if (!g || !t) return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}
inline QRect ClientRect(xcb_window_t window) { return ClientRect(Connection(), window); }

// The client window with the frame around it (the client alone without one).
inline QRect FrameRect(xcb_window_t window) {
    const Extents e = FrameExtents(window).value_or(Extents{});
    return ClientRect(window).adjusted(-e.Left, -e.Top, e.Right, e.Bottom);
}

inline bool Viewable(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}
inline bool Viewable(xcb_window_t window) { return Viewable(Connection(), window); }

inline std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    if (!r) return {};
    const xcb_window_t* w = xcb_query_tree_children(r.get());
    return std::vector<xcb_window_t>(w, w + xcb_query_tree_children_length(r.get()));
}
inline std::vector<xcb_window_t> Children(xcb_window_t window) { return Children(Connection(), window); }

inline void SendClientMessage(xcb_window_t to, xcb_window_t about, const char* type,
                              std::initializer_list<std::uint32_t> data, std::uint32_t mask) {
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = about;
    e.type = Atom(type);
    int i = 0;
    for (std::uint32_t d : data) e.data.data32[i++] = d;
    xcb_send_event(Connection(), 0, to, mask, reinterpret_cast<const char*>(&e));
    xcb_flush(Connection());
}

// A close asked for from outside the program: under a window manager as a
// taskbar asks it (the manager then sends the window WM_DELETE_WINDOW), on a
// bare server as a window manager itself sends it.
inline void RequestClose(xcb_window_t window) {
    if (UnderWindowManager())
        SendClientMessage(Root(), window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2},
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    else
        SendClientMessage(window, window, "WM_PROTOCOLS", {Atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME},
                          XCB_EVENT_MASK_NO_EVENT);
}

// The server offers shared memory (MIT-SHM): frames take the direct path
// to it; without, the painted one.
inline bool HasSharedMemory() {
    xcb_connection_t* c = Connection();
    Reply<xcb_query_extension_reply_t> r(xcb_query_extension_reply(c, xcb_query_extension(c, 7, "MIT-SHM"), nullptr),
                                         &std::free);
    return r && r->present;
}

// The window that has the keyboard focus, as the server has it.
inline xcb_window_t InputFocus() {
    xcb_connection_t* c = Connection();
    Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return r ? r->focus : xcb_window_t(XCB_NONE);
}

// Returns once the window manager has handled everything sent to it before:
// it handles events in order, and it answers a request to change a window's
// state by writing the state anew, here a request to drop one the window
// does not have. Without a manager, at once.
inline bool WindowManagerRoundTrip(xcb_window_t window) {
    if (!UnderWindowManager()) return true;
    xcb_connection_t* c = Connection();
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    SendClientMessage(Root(), window, "_NET_WM_STATE", {0, Atom("_NET_WM_STATE_DEMANDS_ATTENTION"), 0, 2},
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    const xcb_atom_t state = Atom("_NET_WM_STATE");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        Reply<xcb_generic_event_t> e(xcb_poll_for_event(c), &std::free);
        if (!e) {
            QThread::msleep(2);
            continue;
        }
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
        if (p->window == window && p->atom == state) return true;
    }
    return false;
}

// The window manager answers each move or resize of a window later: the
// window has settled once the server has its frame there, the manager has
// sent all its answers and the program, having read them, agrees. The
// program's frame is its QWindow's: a widget's stays as Qt first heard of
// it (1 × 1 while a manager's frame is made) until the widget moves again.
template <class Widget>
bool Settled(Widget* window, QRect frame) {
    const auto w = static_cast<xcb_window_t>(window->winId());
    if (FrameRect(w) != frame || !WindowManagerRoundTrip(w)) return false;
    QGuiApplication::sync();
    return FrameRect(w) == frame && window->windowHandle()->frameGeometry() == frame;
}

// The screenshots' names say where they were taken.
inline QString ShotName(const QString& base) {
    QDir().mkpath(QStringLiteral(ORVO_SCREENSHOTS_DIR));
    const std::string wm = WindowManager();
    return QStringLiteral(ORVO_SCREENSHOTS_DIR "/") + base +
           (wm.empty() ? QString() : QStringLiteral("-") + QString::fromStdString(wm).toLower()) +
           QStringLiteral(".png");
}

}  // namespace orvo::test::x
