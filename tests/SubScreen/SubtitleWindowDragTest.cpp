// The subtitle window dragged by the pointer through the X server: a left
// press anywhere on it drags it; the next tick's automatic placement, when
// on, puts it back over the bottom of the picture.
#include <gtest/gtest.h>

#include <QMenu>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/AppHarness.h"
#include "support/SubtitleFiles.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

bool At(QPoint place) {
    return WaitUntil([&] { return x::Settled(Form6, QRect(place, Form6->size())); });
}

}  // namespace

TEST(SubtitleWindowDrag, ALeftPressAnywhereDragsItAndAutomaticPlacementUndoesIt) {
    Form5->LoadSubtitleFile(WriteSubtitleFile("drag.sub", "{0}{100000}Тащи меня|за любое место\r\n"));
    Form5->Button1Click(nullptr);
    OpenFile(Clip("clip320-20s.avi"));
    Form1->Image3->Click();
    ASSERT_TRUE(WaitUntil([] { return Form6->isVisible() && Form6->Label1->Caption() == "Тащи меня\nза любое место"; }));

    // Without automatic placement it stays where it is dropped, whether the
    // press is on the text or on the background beside it.
    Form5->CheckBox1->SetChecked(false);
    Form6->move(420, 420);
    ASSERT_TRUE(At({420, 420}));
    struct Drag {
        const char* name;
        QPoint at;   // in the window
        QPoint by;
    };
    const Drag drags[] = {
        {"on the text", Form6->Label1->geometry().center(), {60, -45}},
        {"on its edge", {1, 1}, {-30, 25}},
    };
    for (const Drag& d : drags) {
        const QPoint start = Form6->pos();
        ASSERT_TRUE(XPressDragSeen(Form6->mapToGlobal(d.at), d.by)) << d.name;
        EXPECT_TRUE(At(start + d.by)) << d.name;
    }
    // A right press never drags.
    const QPoint start = Form6->pos();
    ASSERT_TRUE(XPressDragSeen(Form6->mapToGlobal(QPoint(5, 5)), {40, 40}, 3));
    QMenu* menu = Form2->PopupMenu1->Menu();
    EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    menu->close();
    EXPECT_TRUE(At(start));

    // With it, the next tick takes the window back over the picture's bottom.
    Form5->CheckBox1->SetChecked(true);
    const QPoint placed((Form2->width() - Form6->width()) / 2, Form2->height() - Form6->height());
    ASSERT_TRUE(At(placed));
    ASSERT_TRUE(XPressDragSeen(Form6->mapToGlobal(QPoint(5, 5)), {70, 90}));
    EXPECT_TRUE(At(placed));
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
