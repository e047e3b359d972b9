/*
 * Checks how exceptions thrown inside event handlers turn into error messages. Failures start
 * either in a direct Dispatch call or in real click, menu and timer handlers, and end in the error
 * display. The fixture's tests replace that display with a callback that fills a vector, so
 * reports can be counted and read; the ErrorBox tests leave the real QMessageBox in place and
 * click it shut. The tests on repeated failures keep the event loop turning from inside the
 * display, so that timer ticks arrive while a box counts as up.
 */
#include "support/GuiTest.h"
#include "common/Errors.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Timer.h"

#include <QAction>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace orvo::forms;
using orvo::test::OnModal;
using orvo::test::WaitFor;

namespace {

struct Shown {
    std::string caption;
    std::string text;
};

// Records what the error display is asked to show instead of showing it.
class DispatchTest : public ::testing::Test {
protected:
    // The callback holds this, so it has to be taken out before the fixture and its vector are
    // destroyed.
    void SetUp() override {
        SetErrorDisplayForTesting([this](const std::string& caption, const std::string& text) {
            shown.push_back({caption, text});
        });
    }
    // The display is global: left in place, the recorder would be called by later tests in the
    // same process after this fixture is gone.
    void TearDown() override { SetErrorDisplayForTesting({}); }

    std::vector<Shown> shown;
};

// Scans the application's top-level widgets, so a box is found without a pointer to it being
// handed around. A box that exists but is hidden is not counted.
std::vector<QMessageBox*> VisibleBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) boxes.push_back(b);
    return boxes;
}

}  // namespace

TEST_F(DispatchTest, TextGetsItsFullStopByTheRule) {
    struct Case {
        std::string message;
        std::string text;
    };
    // A text ending in a letter or digit gains a full stop, so "frame 42" becomes "frame 42.",
    // while one ending in ".", "!" or ")" stays as it is. The bytes CF F0 E8 are not valid UTF-8;
    // they have to come out as the UTF-8 text "При".
    const Case cases[] = {
        {"No MCI device open", "No MCI device open."},
        {"x!", "x!"},
        {"(y)", "(y)"},
        {"ends.", "ends."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"Cannot open file /tmp/a.sub", "Cannot open file /tmp/a.sub."},
        {"Cannot open file /tmp/\xCF\xF0\xE8.sub", "Cannot open file /tmp/При.sub."},  // cp1251 path
        {"frame 42", "frame 42."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a size of 1 below means this message was shown exactly once.
        shown.clear();
        EXPECT_FALSE(Dispatch([&] { throw orvo::Exception(c.message); }));
        ASSERT_EQ(shown.size(), 1u) << c.message;
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].caption, QCoreApplication::applicationName().toStdString());
    }
    // Pins the name itself, since the caption check in the loop would also pass if both sides were
    // empty.
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("dispatch_test"));
}

TEST_F(DispatchTest, OtherExceptionsAreShownToo) {
    Dispatch([] { throw std::runtime_error("Stream write error"); });
    // An int carries no message text, so a fixed one is expected.
    Dispatch([] { throw 42; });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Stream write error.");
    EXPECT_EQ(shown[1].text, "Unknown exception.");
    EXPECT_TRUE(Dispatch([] {}));
}

// Each kind of handler: the error is shown once, what the handler did
// before it raised stays done, and the next event is handled as usual.
TEST_F(DispatchTest, HandlerErrorsAreShownOnceAndTheProgramGoesOn) {
    Form form(FormStyle::Borderless);
    form.SetBounds(50, 50, 200, 100);
    auto* image = new Image(&form);
    image->SetBounds(10, 10, 40, 40);
    PopupMenu menu;
    auto* item = new MenuItem(&menu);
    item->SetCaption("Старт");
    Timer timer;
    timer.SetInterval(5);
    form.Show();
    ASSERT_TRUE(orvo::test::WaitExposed(&form));

    int steps = 0;
    bool raise = true;
    // Counts before it throws, so steps shows that work done ahead of the error is kept. Clearing
    // raise lets the same handler succeed on the second round.
    const auto handler = [&](QObject*) {
        ++steps;
        if (raise) throw orvo::Exception("No MCI device open");
    };
    image->OnClick = handler;
    item->OnClick = handler;
    timer.OnTimer = [&](QObject* s) {
        // Stopped before the throw: one enabling gives one tick, and the "timer tick" entry can
        // wait for Enabled() to turn false.
        timer.SetEnabled(false);
        handler(s);
    };

    struct Kind {
        const char* name;
        // Must not return before the handler has run, because the counts are read straight after
        // it.
        std::function<void()> fire;
    };
    // The click at (20, 20) lands on the image, which covers 10 to 50 in both directions.
    const Kind kinds[] = {
        {"click", [&] { orvo::test::RoutedClick(&form, {20, 20}); }},
        {"menu item", [&] { item->Action()->trigger(); }},
        {"timer tick", [&] { timer.SetEnabled(true); ASSERT_TRUE(WaitFor([&] { return !timer.Enabled(); })); }},
    };
    for (const Kind& k : kinds) {
        shown.clear();
        steps = 0;
        raise = true;
        k.fire();
        ASSERT_EQ(shown.size(), 1u) << k.name;
        EXPECT_EQ(shown[0].text, "No MCI device open.") << k.name;
        EXPECT_EQ(steps, 1) << k.name;
        raise = false;
        // Neither steps nor shown is reset here, so steps reaching 2 with still one message proves
        // the handler ran again without an error.
        k.fire();
        EXPECT_EQ(steps, 2) << k.name;
        EXPECT_EQ(shown.size(), 1u) << k.name;
    }
}

// While an error box is up, a tick that raises again shows no second box;
// once it is closed, the next failing tick reports again.
TEST_F(DispatchTest, TicksRaisingWhileABoxIsUpShowNoSecondBox) {
    Timer timer;
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](QObject*) {
        ++ticks;
        throw orvo::Exception("'x' is not a valid integer value");
    };
    int ticksWhileUp = 0;
    SetErrorDisplayForTesting([&](const std::string& caption, const std::string& text) {
        shown.push_back({caption, text});
        // Only the first report holds on; the second returns at once, which lets the outer wait
        // end.
        if (shown.size() == 1) {
            // Keep this "box" up while ticks go on.
            const int at = ticks;
            EXPECT_TRUE(WaitFor([&] { return ticks >= at + 5; }));
            // The tick being reported is already counted, so with at = 1 the wait above ends when
            // ticks reaches 6, giving 5.
            ticksWhileUp = ticks - at;
        }
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return shown.size() >= 2; }));
    timer.SetEnabled(false);
    EXPECT_GE(ticksWhileUp, 5);
    // Had the five ticks under the first box been reported as well, this would be at least 6.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "'x' is not a valid integer value.");
}

// A window's error box is up (the open dialog's, say): ticks failing under
// it add no boxes either.
TEST_F(DispatchTest, TicksRaisingUnderAWindowsBoxShowNoBox) {
    Timer timer;
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](QObject*) {
        ++ticks;
        throw orvo::Exception("tick");
    };
    SetErrorDisplayForTesting([&](const std::string& caption, const std::string& text) {
        shown.push_back({caption, text});
        // The thrown "window" arrives with its full stop. A report for "tick" would skip this
        // branch but still be recorded, and the size check at the end would fail.
        if (text == "window.") {
            // The timer runs only within this call, so its ticks all fall while the window's error
            // is being shown.
            timer.SetEnabled(true);
            EXPECT_TRUE(WaitFor([&] { return ticks >= 5; }));
            timer.SetEnabled(false);
        }
    });
    Dispatch([] { throw orvo::Exception("window"); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(ticks, 5);
}

// The real box: stop icon, OK only, the application's name as caption; OK
// closes it and the program goes on.
TEST(ErrorBox, RealMessageBoxIsShownCheckedAndClosedByOk) {
    Form form(FormStyle::Borderless);
    form.SetBounds(60, 60, 120, 80);
    auto* image = new Image(&form);
    image->SetBounds(0, 0, 40, 40);
    image->OnClick = [](QObject*) { throw orvo::Exception("No MCI device open"); };
    form.Show();
    ASSERT_TRUE(orvo::test::WaitExposed(&form));

    bool checked = false;
    // Set up ahead of the click, because by the time RoutedClick returns the box is expected to
    // have been opened, examined and closed.
    auto done = OnModal<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("dispatch_test"));
        EXPECT_EQ(box->text(), QStringLiteral("No MCI device open."));
        EXPECT_EQ(ErrorBoxesUp(), 1);
        checked = true;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    orvo::test::RoutedClick(&form, {10, 10});
    EXPECT_TRUE(*done);
    EXPECT_TRUE(checked);
    EXPECT_EQ(ErrorBoxesUp(), 0);
    EXPECT_TRUE(VisibleBoxes().empty());

    // The loop goes on: the next click is handled.
    bool clicked = false;
    image->OnClick = [&](QObject*) { clicked = true; };
    orvo::test::RoutedClick(&form, {10, 10});
    EXPECT_TRUE(clicked);
}

TEST(ErrorBox, RealBoxFromATickStaysTheOnlyOneWhileTicksFail) {
    Timer timer;
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](QObject*) {
        ++ticks;
        throw orvo::Exception("No MCI device open");
    };
    int boxesWhileUp = 0;
    auto first = OnModal<QMessageBox>([&](QMessageBox* box) {
        const int at = ticks;
        EXPECT_TRUE(WaitFor([&] { return ticks >= at + 5; }));
        // Counted after five more failing ticks, when any extra box would already be visible.
        boxesWhileUp = static_cast<int>(VisibleBoxes().size());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        // The next failing tick shows a box again.
        OnModal<QMessageBox>([&](QMessageBox* again) {
            // Stopped before this second box is closed, so that no further tick can open a third.
            timer.SetEnabled(false);
            QTest::mouseClick(again->button(QMessageBox::Ok), Qt::LeftButton);
        });
    });
    timer.SetEnabled(true);
    // The timer is switched off only by the second box's callback, so this waits until both boxes
    // have come and gone.
    ASSERT_TRUE(WaitFor([&] { return *first && !timer.Enabled() && ErrorBoxesUp() == 0; }));
    EXPECT_EQ(boxesWhileUp, 1);
    EXPECT_TRUE(VisibleBoxes().empty());
}
