// Runs under Xvfb with real X key and pointer events.
#include "support/GuiTest.h"
#include "support/XWindows.h"
#include "common/Errors.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menu.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace orvo::forms;
using orvo::test::WaitFor;
using orvo::test::XDo;
using orvo::test::XMoveTo;

namespace {

QPixmap Picture16(Qt::GlobalColor c) {
    QPixmap pm(16, 16);
    pm.fill(c);
    return pm;
}

// One command menu attached to two playback windows (one of them through
// its panel as well) and a third window that has none.
class SharedMenu : public ::testing::Test {
protected:
    // Builds the menu first, then the windows, placed so that they do not overlap: a screen point
    // belongs to one of them at most. Each window is exposed before a test starts, since the tests
    // send real pointer and key events.
    void SetUp() override {
        N11 = new MenuItem(&menu);
        N11->SetCaption("Открыть");
        N11->SetShortCut(QKeySequence("Ctrl+O"));
        N11->SetBitmap(Picture16(Qt::yellow));
        N12 = new MenuItem(&menu);
        // A caption of "-" makes the item a separator.
        N12->SetCaption("-");
        N15 = new MenuItem(&menu);
        N15->SetCaption("Субтитры");
        // Created under N15 instead of the menu, which puts it in N15's submenu.
        N16 = new MenuItem(N15);
        N16->SetCaption("Установка");
        N16->SetShortCut(QKeySequence("Ctrl+U"));
        N3 = new MenuItem(&menu);
        N3->SetCaption("Старт");
        N3->SetShortCut(QKeySequence("Ctrl+S"));
        N4 = new MenuItem(&menu);
        N4->SetCaption("Пауза");
        N4->SetShortCut(QKeySequence("Ctrl+P"));
        N7 = new MenuItem(&menu);
        N7->SetCaption("Во весь экран");
        N7->SetShortCut(QKeySequence("F11"));
        // The separator and the submenu's parent are left out, as neither is chosen by itself.
        for (MenuItem* item : {N11, N16, N3, N4, N7}) {
            item->OnClick = [this, item](QObject* sender) {
                EXPECT_EQ(sender, item);
                // The caption is read when the item fires, so a test that renames an item sees the
                // new name here.
                fired.push_back(item->Caption());
            };
        }

        control.SetBounds(100, 100, 300, 150);
        video.SetBounds(450, 100, 300, 200);
        other.SetBounds(100, 400, 200, 100);
        // Gets no menu of its own: a right click on it has to end up at the window's menu.
        label = new Label(&control);
        label->SetBounds(20, 20, 80, 20);
        panel = new Panel(&video);
        panel->SetBounds(0, 0, 200, 150);
        panel->SetColor(clBlack);
        otherPanel = new Panel(&other);
        otherPanel->SetBounds(0, 0, 100, 100);
        control.SetPopupMenu(&menu);
        video.SetPopupMenu(&menu);
        panel->SetPopupMenu(&menu);
        // The window other itself is given no menu. Its panel covers only the left 100 pixels, so
        // a click further right finds none.
        otherPanel->SetPopupMenu(&menu);
        for (Form* f : {&control, &video, &other}) {
            f->Show();
            ASSERT_TRUE(orvo::test::WaitExposed(f));
        }
    }

    void TearDown() override {
        // A test that stops halfway can leave the menu open, and an open popup would take the next
        // test's input.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // Presses the keys while the window is active; returns what fired.
    std::vector<std::string> Keys(Form& window, const char* keys) {
        EXPECT_TRUE(orvo::test::WaitActive(&window));
        fired.clear();
        EXPECT_EQ(XDo({"key", keys}), 0);
        // Makes an empty result mean that the key was handled and did nothing, not that it is
        // still on its way.
        Flush();
        return fired;
    }

    // A key after the events sent so far: once a window has it, they have
    // all been handled.
    void Flush() {
        bool marked = false;
        // Refers to a local variable, so it is cleared again below before that variable goes out
        // of scope; a late Shift release would otherwise write to it.
        sentinel = [&] { marked = true; };
        // Under a window manager a key may reach a window it focused for a
        // moment; the mark is sent again until a form has it.
        for (int i = 0; i < 10 && !marked; ++i) {
            EXPECT_EQ(XDo({"key", "shift"}), 0);
            // A tenth of the timeout for each of the ten tries keeps the whole wait near one
            // normal timeout.
            WaitFor([&] { return marked; }, orvo::test::kTimeoutMs / 10);
        }
        EXPECT_TRUE(marked);
        sentinel = nullptr;
        // Delivers what the handled keys have left in Qt's queue before the caller looks at the
        // results.
        QCoreApplication::sendPostedEvents();
    }

    // Right-clicks at a screen point and returns the menu. It is the same QMenu for every window,
    // so only its position tells where it was opened.
    QMenu* OpenAt(QPoint global) {
        EXPECT_EQ(XMoveTo(global), 0);
        EXPECT_EQ(XDo({"click", "3"}), 0);
        EXPECT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == menu.Menu(); }));
        return menu.Menu();
    }

    // Waits until the popup is really gone, because the next click would otherwise go to it.
    void CloseMenu() {
        EXPECT_EQ(XDo({"key", "Escape"}), 0);
        EXPECT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    // Reports a Shift release to the running Flush and then handles the key as a Form does. The
    // fixture's windows are all of this class, so the mark is seen whichever of them has the
    // focus.
    class KeyForm : public Form {
    public:
        explicit KeyForm(SharedMenu* t, FormStyle style = FormStyle::Borderless) : Form(style), test(t) {}
        SharedMenu* test;

    protected:
        void keyReleaseEvent(QKeyEvent* e) override {
            if (e->key() == Qt::Key_Shift && test->sentinel) test->sentinel();
            Form::keyReleaseEvent(e);
        }
    };

    // Declared before the windows and therefore destroyed after them, as they are attached to it.
    PopupMenu menu;
    MenuItem *N11, *N12, *N15, *N16, *N3, *N4, *N7;
    // The fixture is still being built when these get this. The constructor only stores the
    // pointer, which matters because sentinel is constructed later.
    KeyForm control{this}, video{this}, other{this};
    Label* label;
    Panel* panel;
    Panel* otherPanel;
    std::vector<std::string> fired;
    std::function<void()> sentinel;
};

}  // namespace

TEST_F(SharedMenu, KeyCombinationsActInAttachedWindowsWhileEnabled) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Keys(control, "ctrl+s"), V{"Старт"});
    EXPECT_EQ(Keys(video, "ctrl+s"), V{"Старт"});
    EXPECT_EQ(Keys(other, "ctrl+s"), V{});  // only its panel holds the menu
    EXPECT_EQ(Keys(video, "F11"), V{"Во весь экран"});

    // One change to the shared item has to switch the key off in both windows, while Ctrl+P goes
    // on working.
    N3->SetEnabled(false);
    EXPECT_EQ(Keys(control, "ctrl+s"), V{});
    EXPECT_EQ(Keys(video, "ctrl+s"), V{});
    EXPECT_EQ(Keys(control, "ctrl+p"), V{"Пауза"});
    N3->SetEnabled(true);
    EXPECT_EQ(Keys(control, "ctrl+s"), V{"Старт"});

    // A sub-item acts only while its parent is enabled too.
    EXPECT_EQ(Keys(control, "ctrl+u"), V{"Установка"});
    N15->SetEnabled(false);
    EXPECT_EQ(Keys(control, "ctrl+u"), V{});
    // The item's own flag is untouched, so it was the disabled parent that stopped the key.
    EXPECT_TRUE(N16->Enabled());
    N15->SetEnabled(true);
    EXPECT_EQ(Keys(video, "ctrl+u"), V{"Установка"});
}

TEST_F(SharedMenu, KeyCombinationsDoNothingWhileAModalWindowIsUp) {
    // A KeyForm, because the keys go to the dialog while it is modal and Flush needs its mark to
    // arrive there.
    KeyForm dialog(this, FormStyle::ToolWindow);
    dialog.SetBounds(500, 450, 200, 100);
    // The starting entry makes the last check fail if the callback below never runs.
    std::vector<std::string> duringModal = {"not run"};
    ASSERT_TRUE(orvo::test::WaitActive(&control));
    // ShowModal does not return until the dialog closes, so the steps are queued to run inside its
    // event loop.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        fired.clear();
        // The blocked windows cannot even be activated; keys go to the dialog.
        EXPECT_EQ(XDo({"key", "ctrl+s"}), 0);
        EXPECT_EQ(XDo({"key", "ctrl+p"}), 0);
        // This point is on the control window, clear of its label, where a right click would
        // normally open the menu.
        EXPECT_EQ(XMoveTo({150, 150}), 0);
        EXPECT_EQ(XDo({"click", "3"}), 0);
        // A window manager gives the clicked window the focus for a moment;
        // Qt hands it back to the dialog.
        EXPECT_TRUE(orvo::test::x::WindowManagerRoundTrip(dialog.winId()));
        EXPECT_TRUE(WaitFor([&] { return orvo::test::x::InputFocus() == dialog.winId(); }));
        Flush();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Copied before Close, which ends the modal loop and lets the test go on to its check.
        duringModal = fired;
        dialog.Close();
    });
    dialog.ShowModal();
    EXPECT_TRUE(duringModal.empty());
}

TEST_F(SharedMenu, OneItemChangedShowsSoInEveryWindowsMenu) {
    N4->SetCaption("Дальше");
    N3->SetEnabled(false);
    struct Where {
        const char* name;
        QWidget* window;
        QPoint at;
    };
    // The points are relative to each window. (30, 25) is on the label, which spans 20 to 100
    // across and 20 to 40 down; (250, 180) is past the video panel's 200 by 150.
    const Where places[] = {
        {"main window background", &control, {250, 120}},
        {"label on the main window", &control, {30, 25}},
        {"video window margin", &video, {250, 180}},
        {"video panel", &video, {50, 50}},
        {"panel on a window without menu", &other, {50, 50}},
    };
    for (const Where& w : places) {
        QMenu* shown = OpenAt(w.window->mapToGlobal(w.at));
        ASSERT_TRUE(shown->isVisible()) << w.name;
        // Opened at the pointer.
        EXPECT_LE((shown->pos() - w.window->mapToGlobal(w.at)).manhattanLength(), 2) << w.name;
        EXPECT_EQ(N4->Action()->text(), QStringLiteral("Дальше"));
        EXPECT_TRUE(shown->actions().contains(N4->Action())) << w.name;
        EXPECT_FALSE(N3->Action()->isEnabled()) << w.name;
        CloseMenu();
    }
    // A click on the window where no menu is attached opens nothing.
    EXPECT_EQ(XMoveTo(other.mapToGlobal(QPoint(150, 80))), 0);
    EXPECT_EQ(XDo({"click", "3"}), 0);
    EXPECT_TRUE(orvo::test::WaitActive(&other));
    // Gives a wrongly opened menu time to appear before the check that there is none.
    Flush();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(SharedMenu, ChoosingAnItemRunsItsHandlerThroughTheGuard) {
    std::vector<std::string> shown;
    // Refers to a local vector, and this fixture's TearDown does not reset the display, so the
    // test does so as its last step.
    SetErrorDisplayForTesting([&](const std::string&, const std::string& text) { shown.push_back(text); });
    N4->OnClick = [](QObject*) { throw orvo::Exception("No MCI device open"); };

    QMenu* m = OpenAt(control.mapToGlobal(QPoint(250, 120)));
    EXPECT_TRUE(N3->Action()->isEnabled());
    EXPECT_TRUE(N12->Action()->isSeparator());
    EXPECT_FALSE(N11->Action()->icon().isNull());
    EXPECT_TRUE(N11->Action()->isShortcutVisibleInContextMenu());
    EXPECT_EQ(N11->ShortCut(), QKeySequence("Ctrl+O"));
    // N16 alone: the submenu holds none of the main menu's items.
    EXPECT_EQ(N15->SubMenu()->actions().size(), 1);
    // Choosing "Пауза" with the pointer.
    const QPoint item = m->mapToGlobal(m->actionGeometry(N4->Action()).center());
    EXPECT_EQ(XMoveTo(item), 0);
    EXPECT_EQ(XDo({"click", "1"}), 0);
    EXPECT_TRUE(WaitFor([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0], "No MCI device open.");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Disabled: choosing it does nothing.
    N4->SetEnabled(false);
    // The position is worked out afresh, since the menu has been closed and opened again.
    m = OpenAt(control.mapToGlobal(QPoint(250, 120)));
    EXPECT_EQ(XMoveTo(m->mapToGlobal(m->actionGeometry(N4->Action()).center())), 0);
    EXPECT_EQ(XDo({"click", "1"}), 0);
    // Clicking a disabled item leaves the menu open, so it has to be closed by key.
    CloseMenu();
    EXPECT_EQ(shown.size(), 1u);
    SetErrorDisplayForTesting({});
}
