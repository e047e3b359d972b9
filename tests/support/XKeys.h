#pragma once
// Keys as a user presses them: the window made the active one first (as a
// click on it would), then the keys sent by the X server to whichever
// window has the focus.
#include <QApplication>
#include <QKeyEvent>

#include "support/GuiTest.h"
#include "support/XWindows.h"

namespace orvo::test {

// A window mapped again may need asking more than once before X gives it
// the focus; under a window manager the focus change is also let settle, as
// a menu opened while it is on its way would be closed by it.
inline bool Activate(QWidget* window) {
    window->raise();
    const bool active = WaitFor([window] {
        if (QApplication::activeWindow() == window) return true;
        window->activateWindow();
        window->raise();
        return false;
    });
    if (!active)
        ADD_FAILURE() << window->windowTitle().toStdString() << " not active; active is "
                      << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none")
                      << ", visible " << window->isVisible() << ", focus on " << x::InputFocus() << " not "
                      << window->winId();
    window->raise();   // active already, it may still lie under a window mapped since
    return active && x::WindowManagerRoundTrip(static_cast<xcb_window_t>(window->winId())) &&
           WaitFor([window] { return QApplication::activeWindow() == window; });
}

// Presses keys (as xdotool names them) where the focus is and returns once
// the program has had the release of the last one that is no modifier,
// and so handled the press and what it queued.
inline bool XKeysSeen(const QString& keys) {
    struct ReleasesSeen : QObject {
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() != QEvent::KeyRelease || !watched->isWindowType()) return false;
            const auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat() && k->key() != Qt::Key_Shift && k->key() != Qt::Key_Control &&
                k->key() != Qt::Key_Alt && k->key() != Qt::Key_Meta)
                ++count;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    const bool handled = XKeys(keys) == 0 && WaitFor([&] { return watch.count > 0; });
    qApp->removeEventFilter(&watch);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return handled;
}

// The window made active, then the keys, handled.
inline bool XKeysIn(QWidget* window, const QString& keys) { return Activate(window) && XKeysSeen(keys); }

}  // namespace orvo::test
