#pragma once
// Real pointer actions through the X server (XTEST, by xdotool), each waited
// for until the program has been told of it, so a test can look at what the
// action did without sleeping. Whatever native window of the program the
// server delivers an event to, it counts.
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <QDropEvent>

#include "support/GuiTest.h"

namespace orvo::test {

// What the program has been told of the pointer, by any of its windows:
// counted where Qt hands an X event to a window, before any rule or control
// of the program sees it (the filter installed last runs first).
class SeenPointer : public QObject {
public:
    static SeenPointer& Get() {
        static QPointer<SeenPointer> seen;
        if (!seen) {
            seen = new SeenPointer(qApp);
            qApp->installEventFilter(seen);
        }
        return *seen;
    }

    QPoint last{-1, -1};      // global
    QPoint lastDrag{-1, -1};  // where a drag from another program was last over us, global
    int presses = 0, releases = 0, dragMoves = 0, drops = 0;

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!watched->isWindowType()) return false;
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* m = static_cast<QMouseEvent*>(e);
            last = m->globalPosition().toPoint();
            if (e->type() == QEvent::MouseButtonRelease)
                ++releases;
            else if (e->type() != QEvent::MouseMove)
                ++presses;
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
            lastDrag = static_cast<QWindow*>(watched)->mapToGlobal(static_cast<QDropEvent*>(e)->position().toPoint());
            ++dragMoves;
            break;
        case QEvent::Drop:
            ++drops;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
};

// Moves the pointer onto a window of the program and waits until the
// program has seen it there (and so handled every event before).
inline bool XMoveSeen(QPoint global) {
    SeenPointer& seen = SeenPointer::Get();
    if (QCursor::pos() == global && seen.last == global) return true;
    if (XMoveTo(global) != 0) return false;
    return WaitFor([&] { return seen.last == global; });
}

// A button pressed or released where the pointer is, once the program has
// had it.
inline bool XButtonSeen(bool down, int button = 1) {
    SeenPointer& seen = SeenPointer::Get();
    int& count = down ? seen.presses : seen.releases;
    const int before = count;
    if (XDo({down ? "mousedown" : "mouseup", QString::number(button)}) != 0) return false;
    return WaitFor([&] { return count > before; });
}

inline bool XClickSeen(QPoint global, int button = 1) {
    return XMoveSeen(global) && XButtonSeen(true, button) && XButtonSeen(false, button);
}

// Press, a hand's move in steps, release: what a drag by the pointer is.
inline bool XPressDragSeen(QPoint from, QPoint by, int button = 1) {
    if (!XMoveSeen(from) || !XButtonSeen(true, button)) return false;
    for (int i = 1; i <= 4; ++i)
        if (!XMoveSeen(from + by * i / 4)) return false;
    return XButtonSeen(false, button);
}

}  // namespace orvo::test
