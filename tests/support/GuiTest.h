#pragma once
// Helpers for tests that drive real windows and dialogs: waiting on
// conditions, acting on the next modal window, and real X pointer and key
// events through xdotool (X11 tests only).
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace orvo::test {

constexpr int kTimeoutMs = 20000;

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Runs act once on the first visible modal widget of type T, from a poll
// timer, so that the test can go on into the call that shows the widget.
// A widget of that type that never comes is reported after timeoutMs, and
// whatever modal widget is up then is closed so the test does not hang.
template <class T>
std::shared_ptr<bool> OnModal(std::function<void(T*)> act, int timeoutMs = kTimeoutMs) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(15);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* w = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) {
            if (clock->elapsed() > timeoutMs) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the expected modal window did not come";
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        *done = true;
        QPointer<QWidget> widget = w;
        act(w);
        // An act that failed half-way leaves its window up: close it, or
        // the call that showed it would never return.
        if (::testing::Test::HasFailure() && widget && widget->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget.data()))
                dialog->reject();
            else
                widget->close();
        }
    });
    timer->start();
    return done;
}

inline bool WaitExposed(QWidget* w) {
    return WaitFor([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
}

inline bool WaitActive(QWidget* w) {
    w->activateWindow();
    w->raise();
    return WaitFor([w] { return QApplication::activeWindow() == w; });
}

// A left click routed by Qt as a real pointer event on the window at a
// point of the window: it reaches whatever control lies there.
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
inline int XDo(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

// xdotool's --sync waits for the pointer to move, so a move to where it
// already is would wait for nothing.
inline int XMoveTo(QPoint global) {
    if (QCursor::pos() == global) return 0;
    return XDo({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

}  // namespace orvo::test
