#pragma once
// Helpers for tests that drive real windows and dialogs: waiting on
// conditions, acting on the next modal window, and real X pointer and key
// events through xdotool (X11 tests only).
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/Tools.h"

namespace orvo::test {

constexpr int kTimeoutMs = 20000;

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

namespace detail {

// A wait for a modal window that has not yet been answered or reported.
struct ModalWait {
    QPointer<QTimer> timer;
    std::shared_ptr<bool> settled;
    std::string type;
};

inline std::vector<ModalWait>& ModalWaits() {
    static std::vector<ModalWait> waits;
    return waits;
}

// A wait still open when its test ends fails that test, not whichever test
// runs when its timer would have fired, and never acts on a later test's window.
class ModalWaitsEndWithTheirTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (ModalWait& w : ModalWaits()) {
            if (w.timer) {
                w.timer->stop();
                w.timer->deleteLater();
            }
            if (!*w.settled) ADD_FAILURE() << "the expected modal window (" << w.type << ") did not come";
        }
        ModalWaits().clear();
    }
};

inline void EndModalWaitsWithTheirTest() {
    // Appended after gtest's printer, so it runs before it at a test's end
    // and its failures are printed with the test's.
    [[maybe_unused]] static const bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ModalWaitsEndWithTheirTest);
        return true;
    }();
}

}  // namespace detail

// Runs act once on the first visible modal widget of type T, from a poll
// timer, so that the test can go on into the call that shows the widget.
// A widget of that type that never comes fails the test that waited for
// it: after timeoutMs, when whatever modal widget is up then is closed so
// the test does not hang, or when that test ends, whichever is first.
template <class T>
std::shared_ptr<bool> OnModal(std::function<void(T*)> act, int timeoutMs = kTimeoutMs) {
    detail::EndModalWaitsWithTheirTest();
    auto done = std::make_shared<bool>(false);
    auto settled = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    detail::ModalWaits().push_back({timer, settled, typeid(T).name()});
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(15);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* w = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) {
            if (clock->elapsed() > timeoutMs) {
                timer->stop();
                timer->deleteLater();
                *settled = true;
                ADD_FAILURE() << "the expected modal window did not come";
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        *done = true;
        *settled = true;
        QPointer<QWidget> widget = w;
        act(w);
        // An act that failed half-way leaves its window up: close it, or
        // the call that showed it would never return.
        const auto close = [](QWidget* up) {
            if (auto* dialog = qobject_cast<QDialog*>(up))
                dialog->reject();
            else
                up->close();
        };
        if (::testing::Test::HasFailure() && widget && widget->isVisible()) {
            close(widget);
            return;
        }
        // So does one whose last input was lost (a click that reached a
        // window going away): once the window has had timeoutMs to go, it
        // fails the test and is closed.
        QPointer<QWindow> window = widget ? widget->windowHandle() : nullptr;
        if (!window || !widget->isVisible()) return;
        auto gone = std::make_shared<bool>(false);
        const auto hidden = QObject::connect(window, &QWindow::visibleChanged, [gone](bool visible) {
            if (!visible) *gone = true;
        });
        QTimer::singleShot(timeoutMs, [=] {
            QObject::disconnect(hidden);
            if (*gone || !widget || !widget->isVisible()) return;
            ADD_FAILURE() << "the modal window (" << typeid(T).name() << ") was left up by its act";
            close(widget);
        });
    });
    timer->start();
    return done;
}

// Qt lets a window it has just hidden keep the focus a moment, in case the
// server hands the focus back; a window shown again within that moment gets
// the focus from the server but never becomes the active window. A test
// that shows a window again at once waits that moment out first.
inline bool WaitFocusLeftHiddenWindows() {
    return WaitFor([] {
        QWindow* focus = QGuiApplication::focusWindow();
        return !focus || focus->isVisible();
    });
}

inline bool WaitExposed(QWidget* w) {
    return WaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
}

inline bool WaitActive(QWidget* w) {
    w->activateWindow();
    w->raise();
    return WaitFor([w] { return QApplication::activeWindow() == w; });
}

// Pointer events routed by Qt to a form's top-level window, for tests of one
// control alone or of a precise order of events. They never pass through a
// native child window (the video panel, the picture), so a test that stands
// for a user's click does it through the X server (XClickAt, XPointer.h).
inline void RoutedClick(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, at);
}

inline void RoutedPress(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window->windowHandle(), button, Qt::NoModifier, at);
}

inline void RoutedRelease(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(window->windowHandle(), button, Qt::NoModifier, at);
}

inline void RoutedMove(QWidget* window, QPoint at) { QTest::mouseMove(window->windowHandle(), at); }

// Real X input through the XTEST extension; returns xdotool's exit code.
inline int XDo(const QStringList& args) { return RunTool(QStringLiteral("xdotool"), args); }

// xdotool's --sync waits for the pointer to move, so a move to where it
// already is would wait for nothing.
inline int XMoveTo(QPoint global) {
    if (QCursor::pos() == global) return 0;
    return XDo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

// A click of a pointer button (1 left, 3 right) at a point of the screen.
inline int XClickAt(QPoint global, int button = 1) {
    if (const int rc = XMoveTo(global)) return rc;
    return XDo({"click", QString::number(button)});
}

// Text typed by the X server, letters outside the keyboard's map included
// (xdotool lends them a key for the moment).
inline int XType(const QString& text) { return XDo({"type", "--delay", "30", text}); }

// Keys as xdotool names them ("ctrl+s", "F11", "Escape", "Return"), pressed
// in whichever window has the focus, whatever modifiers are held.
inline int XKeys(const QString& keys) { return XDo({"key", "--clearmodifiers", keys}); }

// A key pressed in the window, with the focus given to it as a click or a
// taskbar would, without raising it.
inline void XKeyIn(QWidget* window, const char* key) {
    ASSERT_EQ(XDo({"windowfocus", "--sync", QString::number(window->winId())}), 0);
    ASSERT_EQ(XDo({"key", key}), 0);
}

// Presses a key through the X server and returns once the program has
// handled it, and everything the key queued: keys come in order, so its
// release reaching the program means its press has gone through.
inline bool XKeyHandled(const QString& key, Qt::Key qtKey) {
    struct ReleaseSeen : QObject {
        Qt::Key key;
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == key) seen = true;
            return false;
        }
    } watch;
    watch.key = qtKey;
    qApp->installEventFilter(&watch);
    const bool handled = XKeys(key) == 0 && WaitFor([&] { return watch.seen; });
    qApp->removeEventFilter(&watch);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return handled;
}

// A test that needs what the machine does not give (an X server, the
// direct frame path) is skipped, except where CI is set: there the machine
// is meant to give it, so the lack fails the test instead of hiding it.
#define ORVO_NEED(condition, what)                                                     \
    if (condition) {                                                                   \
    } else if (std::getenv("CI"))                                                      \
        FAIL() << "needs " << what << ", which a CI machine must give";                \
    else                                                                               \
        GTEST_SKIP() << "needs " << what

// The runs registered on Qt's offscreen platform have no X server by
// design; the same tests run again on one.
#define ORVO_NEED_X_SERVER()                                                           \
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {                     \
    } else if (qgetenv("QT_QPA_PLATFORM") == "offscreen")                              \
        GTEST_SKIP() << "this run is on the offscreen platform";                       \
    else                                                                               \
        ORVO_NEED(false, "an X server")

}  // namespace orvo::test
