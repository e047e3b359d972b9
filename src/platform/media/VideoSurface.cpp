#include "platform/media/VideoSurface.h"

#include "platform/media/ShmPresenter.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace orvo {

namespace {

// Qt gives every window it makes a title and a process id, as for a window
// of the desktop's own; a window inside a form is none, and must not show
// up as one to tools that list the program's windows.
void DropTopLevelProperties(std::uint32_t window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const char* names[] = {"_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_WM_PID"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c, 1, std::uint16_t(std::strlen(names[i])), names[i]);
    xcb_delete_property(c, window, XCB_ATOM_WM_NAME);
    xcb_delete_property(c, window, XCB_ATOM_WM_ICON_NAME);
    for (auto cookie : cookies)
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr)) {
            if (reply->atom)
                xcb_delete_property(c, window, reply->atom);
            std::free(reply);
        }
    xcb_flush(c);
}

// Qt takes each native window it makes inside a form for a window of its
// own until it has its parent, so one made while a modal dialog is up is
// marked as blocked by the dialog. At the dialog's end Qt frees the windows
// of their own it had marked, and the windows inside each: a form whose
// window was made after the dialog came is not among them, and its picture
// and panel would stay blocked for the rest of the run, every click on them
// dropped. Judging the form now, as its windows were (Qt judges a window
// whenever its transient parent is set, here to what it was), makes the
// dialog's end free them with it; with no dialog up it changes nothing.
void JudgeLikeItsWindows(QWidget* form) {
    if (QWindow* window = form->windowHandle())
        window->setTransientParent(window->transientParent());
}

}  // namespace

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
    // Clicks on the picture are clicks on the panel below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void VideoSurface::UseDirectOutput(std::shared_ptr<const DirectState> state) {
    direct_ = std::move(state);
    frame_ = QImage();
    // The panel gets a window of its own too: Qt moves the windows of
    // native widgets only, so a panel of its own drawing that moves (the
    // full-screen layout centres it) would leave the picture behind.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
}

std::uint32_t VideoSurface::NativeWindow() {
    const bool created = testAttribute(Qt::WA_WState_Created);
    const auto id = std::uint32_t(winId());
    if (!created) {
        for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget())
            DropTopLevelProperties(std::uint32_t(w->internalWinId()));
        JudgeLikeItsWindows(window());
    }
    // A native window takes the clicks itself unless it is made
    // transparent for input on the X server too.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, true);
    return id;
}

// As Qt sizes a native window on a scaled screen, so that a direct frame
// covers it to the last pixel.
QSize VideoSurface::DeviceSize(QSize logical) const {
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0)
        return logical;
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

void VideoSurface::ShowFrame(QImage frame) {
    frame_ = std::move(frame);
    if (!frame_.isNull())
        ++frameCount_;
    update();
}

QImage VideoSurface::Frame() const {
    if (!direct_)
        return frame_;
    // The frame the server last drew, as the window holds it; a frame drawn
    // before a resize sits in the corner until the next one comes.
    const std::uint64_t size = direct_->shownSize.load(std::memory_order_relaxed);
    if (!size || !isVisible() || !screen())
        return {};
    // The grab is in the window's own pixels, as the frame is.
    const QRect frame(0, 0, int(size >> 32), int(size & 0xffffffffu));
    const QImage window = screen()->grabWindow(internalWinId()).toImage();
    return window.copy(frame & window.rect());
}

quint64 VideoSurface::FrameCount() const {
    return direct_ ? direct_->put.load(std::memory_order_relaxed) : frameCount_;
}

quint64 VideoSurface::PaintedCount() const {
    return direct_ ? direct_->shown.load(std::memory_order_relaxed) : paintedCount_;
}

QPaintEngine* VideoSurface::paintEngine() const {
    return direct_ ? nullptr : QWidget::paintEngine();
}

bool VideoSurface::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal)
        emit DeviceSizeChanged();
    return QWidget::event(event);
}

void VideoSurface::paintEvent(QPaintEvent* event) {
    if (direct_)
        return;  // the render thread answers the window's exposures itself
    QPainter painter(this);
    if (frame_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    if (paintedSerial_ != frameCount_) {
        paintedSerial_ = frameCount_;
        ++paintedCount_;
    }
    // Frames are rendered at the widget's size in the screen's pixels, so
    // this is a plain copy (on a scaled screen, of the whole frame onto the
    // whole backing store); a frame from just before a resize is stretched
    // until the next one comes.
    if (frame_.size() == size())
        painter.drawImage(event->rect().topLeft(), frame_, event->rect());
    else
        painter.drawImage(QRectF(rect()), frame_, QRectF(frame_.rect()));
}

}  // namespace orvo
