// Runs under Xvfb without a window manager, with real X pointer events.
#include "support/GuiTest.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

#include <gtest/gtest.h>

using namespace orvo::forms;
using orvo::test::WaitFor;
using orvo::test::XDo;
using orvo::test::XMoveTo;

namespace {

// A borderless window with the drag rule of the main control window: a left
// press drags unless the pointer has been over an active control.
class DragForm : public Form {
public:
    enum class Rule { LeftAndNotOverControl, AlwaysCaption };

    DragForm() : Form(FormStyle::Borderless) {
        SetBounds(200, 150, 300, 160);
        SetColor(clLightBlue);
        label = new Label(this);
        label->SetAutoSize(false);
        label->SetBounds(20, 20, 100, 40);
        label->SetCaption("Стоп");
        label->OnMouseDown = [this](QObject*, MouseButton b, ShiftState, int, int) {
            presses.push_back(b);
        };
        label->OnClick = [this](QObject*) { ++clicks; };
    }

    HitTest WMNCHitTest() override {
        ++asked;
        leftDownWhenAsked = IsLeftButtonDown();
        if (rule == Rule::AlwaysCaption) return HitTest::Caption;
        return IsLeftButtonDown() && !OverControl ? HitTest::Caption : HitTest::Client;
    }

    Rule rule = Rule::LeftAndNotOverControl;
    bool OverControl = false;
    Label* label;
    std::vector<MouseButton> presses;
    int clicks = 0;
    int asked = 0;
    bool leftDownWhenAsked = false;
};

QPoint Global(QWidget* w, QPoint local) { return w->mapToGlobal(local); }

void Drag(QPoint from, QPoint to, int button = 1) {
    ASSERT_EQ(XMoveTo(from), 0);
    ASSERT_EQ(XDo({"mousedown", QString::number(button)}), 0);
    // In steps, as a hand moves.
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(XMoveTo(from + (to - from) * i / 4), 0);
    ASSERT_EQ(XDo({"mouseup", QString::number(button)}), 0);
}

class DragTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.Show();
        ASSERT_TRUE(orvo::test::WaitExposed(&form));
        ASSERT_TRUE(WaitFor([&] { return form.pos() == QPoint(200, 150); }));
    }
    DragForm form;
};

}  // namespace

TEST_F(DragTest, CaptionAnswerMovesTheWindowAndTheControlGetsNothing) {
    struct Case {
        const char* name;
        QPoint at;  // where the press is, in the window
        QPoint by;
    };
    const Case cases[] = {
        {"on the label", {50, 30}, {60, 40}},
        {"on the background", {250, 120}, {-45, 25}},
        {"back again", {60, 40}, {-15, -65}},
    };
    for (const Case& c : cases) {
        const QPoint start = form.pos();
        const int askedBefore = form.asked;
        Drag(Global(&form, c.at), Global(&form, c.at) + c.by);
        EXPECT_TRUE(WaitFor([&] { return form.pos() == start + c.by; })) << c.name << ": at " << form.pos().x() << "," << form.pos().y();
        EXPECT_GT(form.asked, askedBefore) << c.name;
        EXPECT_TRUE(form.leftDownWhenAsked) << c.name;
        // The release has arrived too.
        ASSERT_TRUE(WaitFor([] { return !IsLeftButtonDown(); }));
    }
    EXPECT_TRUE(form.presses.empty());
    EXPECT_EQ(form.clicks, 0);
}

TEST_F(DragTest, ClientAnswerGivesTheControlItsPressAndClick) {
    form.OverControl = true;
    const QPoint start = form.pos();
    const QPoint at = Global(&form, {50, 30});
    ASSERT_EQ(XMoveTo(at), 0);
    ASSERT_EQ(XDo({"click", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return form.clicks == 1; }));
    ASSERT_EQ(form.presses.size(), 1u);
    EXPECT_EQ(form.presses[0], MouseButton::Left);
    EXPECT_EQ(form.pos(), start);

    // Pressed and moved with Client: the window stays.
    Drag(at, at + QPoint(40, 30));
    ASSERT_TRUE(WaitFor([&] { return form.presses.size() == 2; }));
    EXPECT_EQ(form.pos(), start);

    // The flag cleared, the next left press drags again.
    form.OverControl = false;
    Drag(at, at + QPoint(10, 10));
    EXPECT_TRUE(WaitFor([&] { return form.pos() == start + QPoint(10, 10); }));
    EXPECT_EQ(form.presses.size(), 2u);
}

TEST_F(DragTest, RightPressNeverDrags) {
    form.rule = DragForm::Rule::AlwaysCaption;
    const QPoint start = form.pos();
    const QPoint at = Global(&form, {50, 30});
    Drag(at, at + QPoint(50, 50), 3);
    ASSERT_TRUE(WaitFor([&] { return form.presses.size() == 1; }));
    EXPECT_EQ(form.presses[0], MouseButton::Right);
    EXPECT_EQ(form.pos(), start);
    EXPECT_EQ(form.clicks, 0);

    // A left press with the same rule drags.
    Drag(at + QPoint(50, 50), at + QPoint(80, 70));
    EXPECT_TRUE(WaitFor([&] { return form.pos() == start + QPoint(30, 20); }));
}

// Outside the window's shape the pointer passes through to what is behind.
TEST(WindowShape, PointerPassesThroughOutsideTheShape) {
    Form behind(FormStyle::Borderless);
    behind.SetBounds(100, 400, 200, 100);
    int behindClicks = 0;
    behind.OnClick = [&](QObject*) { ++behindClicks; };
    Form shaped(FormStyle::Borderless);
    shaped.SetBounds(100, 400, 200, 100);
    shaped.SetShape(WindowShape().AddEllipse(0, 0, 100, 100));
    int shapedClicks = 0;
    shaped.OnClick = [&](QObject*) { ++shapedClicks; };
    behind.Show();
    ASSERT_TRUE(orvo::test::WaitExposed(&behind));
    shaped.Show();
    ASSERT_TRUE(orvo::test::WaitExposed(&shaped));

    ASSERT_EQ(XMoveTo({150, 450}), 0);  // inside the ellipse
    ASSERT_EQ(XDo({"click", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return shapedClicks == 1; }));
    ASSERT_EQ(XMoveTo({250, 450}), 0);  // outside it
    ASSERT_EQ(XDo({"click", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return behindClicks == 1; }));
    ASSERT_EQ(XMoveTo({102, 402}), 0);  // the ellipse's corner, outside it
    ASSERT_EQ(XDo({"click", "1"}), 0);
    ASSERT_TRUE(WaitFor([&] { return behindClicks == 2; }));
    EXPECT_EQ(shapedClicks, 1);
}
