#pragma once
// The command menu as a user opens and closes it: a right click through the
// X server on a window that is active and on top at the point, Esc to close;
// and keys pressed into a window once it has the focus. A watch on the menu
// says whether it came, for any way of asking for it.
#include <QApplication>
#include <QMenu>
#include <cstdlib>

#include "Display/Display.h"
#include "platform/forms/Menu.h"
#include "support/AppHarness.h"
#include "support/GuiTest.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

namespace orvo::test {

// A window mapped again may need asking more than once before X gives it
// the focus; under a window manager the focus change is also let settle, as
// a menu opened while it is on its way would be closed by it.
inline bool Activate(QWidget* window) {
    window->raise();
    const bool active = WaitUntil([window] {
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
           WaitUntil([window] { return QApplication::activeWindow() == window; });
}

// Real key presses through the X server to the window that has the focus.
inline void PressKeys(QWidget* window, const char* keys) {
    ASSERT_TRUE(Activate(window));
    ASSERT_EQ(XKeys(keys), 0);
}

inline bool AtPointer(QMenu* menu, QPoint pointer) {
    const QRect r = menu->geometry();
    // Below the pointer, or above it where the screen has no room below.
    return std::abs(r.left() - pointer.x()) <= 2 &&
           (std::abs(r.top() - pointer.y()) <= 2 || std::abs(r.bottom() + 1 - pointer.y()) <= 2);
}

// Counts the command menu's showings and hidings while it lives.
class MenuWatch {
public:
    MenuWatch() {
        QObject::connect(menu_, &QMenu::aboutToShow, &context_, [this] { ++shown_; });
        QObject::connect(menu_, &QMenu::aboutToHide, &context_, [this] { ++hidden_; });
    }
    int Shown() const { return shown_; }
    bool WaitShown(int timeoutMs = 20000) const { return WaitUntil([this] { return shown_ > 0; }, timeoutMs); }

    // The menu came once, asked for in window, and stays once the window
    // manager has said whatever it still had to say about the asking.
    QMenu* Opened(QWidget* window) const {
        EXPECT_EQ(shown_, 1) << "the menu did not open";
        EXPECT_TRUE(WaitExposed(menu_));
        EXPECT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(window->winId())));
        QCoreApplication::processEvents();
        EXPECT_EQ(hidden_, 0) << "the menu opened and closed by itself";
        EXPECT_TRUE(menu_->isVisible());
        return menu_;
    }

private:
    QMenu* menu_ = Form2->PopupMenu1->Menu();
    int shown_ = 0, hidden_ = 0;
    QObject context_;
};

// A right click through the X server at a point of a window, as a user
// makes it. Retried only while no menu came (a click the window manager
// took to focus the window): a menu that opened and closed by itself fails.
inline QMenu* OpenMenuAt(QWidget* window, QPoint at) {
    MenuWatch watch;
    const auto wid = static_cast<xcb_window_t>(window->winId());
    for (int attempt = 0; attempt < 3 && watch.Shown() == 0; ++attempt) {
        // Active and on top at the point once the window manager has had
        // its say: a focus change of a play just before may lift another
        // window over it late.
        const bool onTop = WaitUntil([&] {
            if (QApplication::activeWindow() == window && x::WindowManagerRoundTrip(wid) &&
                QApplication::activeWindow() == window && QApplication::topLevelAt(at) == window)
                return true;
            window->activateWindow();
            window->raise();
            return false;
        });
        QWidget* there = QApplication::topLevelAt(at);
        EXPECT_TRUE(onTop) << "the point is on " << (there ? there->windowTitle().toStdString() : "no window");
        EXPECT_EQ(XClickAt(at, 3), 0);
        watch.WaitShown(7000);
    }
    return watch.Opened(window);
}

// A right click on the control window's emblem, then the item, and a
// submenu's item, with the pointer.
inline void ChooseFromMenu(orvo::forms::MenuItem* item, orvo::forms::MenuItem* subItem) {
    QMenu* menu = Form2->PopupMenu1->Menu();
    ASSERT_TRUE(XMoveSeen(Form1->Image2->mapToGlobal(Form1->Image2->rect().center())));
    ASSERT_TRUE(XButtonSeen(true, 3) && XButtonSeen(false, 3));
    ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    ASSERT_TRUE(WaitExposed(menu));
    ASSERT_TRUE(XClickSeen(menu->mapToGlobal(menu->actionGeometry(item->Action()).center())));
    QMenu* sub = item->SubMenu();
    ASSERT_TRUE(WaitUntil([sub] { return sub->isVisible(); }));
    ASSERT_TRUE(WaitExposed(sub));
    ASSERT_TRUE(XClickSeen(sub->mapToGlobal(sub->actionGeometry(subItem->Action()).center())));
    ASSERT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));
}

// Esc closes the open submenu first, then the menu.
inline void CloseMenu(QMenu* menu) {
    for (int i = 0; i < 3 && menu->isVisible(); ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(XKeys("Escape"), 0);
        WaitUntil([popup] { return QApplication::activePopupWidget() != popup; });
    }
    EXPECT_FALSE(menu->isVisible());
}

}  // namespace orvo::test
