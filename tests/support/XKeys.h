#pragma once
// Keys as a user presses them: the window made the active one first (as a
// click on it would, Activate), then the keys sent by the X server to
// whichever window has the focus, waited for until the program has had them.
#include <QApplication>
#include <QKeyEvent>

#include "support/CommandMenu.h"
#include "support/GuiTest.h"

namespace orvo::test {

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
