// The mouse on the video window after the first file of the run came in,
// by each way a user brings one: the command line, the open dialog, a
// double-click in the playlist, a drop from another program and the
// desktop's open request. The picture's windows are made by that first
// open, inside the dialog where there is one, so each way runs in a program
// of its own (one ctest run per way). After it the left click on the
// picture pauses and resumes and the right click opens the command menu, in
// the window and in full screen.
#include <gtest/gtest.h>

#include <QMenu>
#include <QScreen>

#include <string>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "app/StartUp.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/CommandMenu.h"
#include "support/FrameCode.h"
#include "support/SurfacePicture.h"
#include "support/XPointer.h"
#include "support/WaysIn.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

// The frame number the picture shows, -1 for none the clip has: a picture
// read as the window changes its size may be cut at another size and read
// as any number.
int ShownFrame() {
    const int frame = DecodeFrameNumber(ShownPicture(Form1->MediaPlayer1->Surface()));
    return frame < Form1->MediaLength ? frame : -1;
}

QPoint PictureCentre() {
    QWidget* panel = Form2->Panel1;
    const QRect picture = QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()) & Form2->geometry();
    return picture.center();
}

// A left click through the X server on the picture, once the program has
// had it, and what the picture does after: it stands on the device's own
// position while paused and runs on from there while playing.
void LeftClick(const char* status, MediaMode mode) {
    const int before = Form1->MediaPlayer1->Position();
    ASSERT_TRUE(XClickSeen(PictureCentre())) << "the program was told of no click on the picture";
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), mode);
    if (mode == MediaMode::Paused) {
        EXPECT_TRUE(WaitUntil([] { return ShownFrame() >= 0 && ShownFrame() == Form1->MediaPlayer1->Position(); }));
    } else {
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > before; }));
    }
}

void RightClickOpensTheMenu() {
    const QPoint at = PictureCentre();
    QMenu* menu = OpenMenuAt(Form2, at);
    EXPECT_EQ(menu, Form2->PopupMenu1->Menu());
    EXPECT_TRUE(AtPointer(menu, at)) << "menu at " << menu->x() << "," << menu->y();
    CloseMenu(menu);
}

std::string RectText(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

class FirstFile : public ::testing::TestWithParam<WayIn> {};

}  // namespace

TEST_P(FirstFile, ThePictureTakesBothButtonsInTheWindowAndInFullScreen) {
    ASSERT_TRUE(Form1->CurrentFileName.empty()) << "a file came in before: run each way in a program of its own";
    // The control window below the picture's middle, where the frame number is read.
    Form1->move(184, 420);
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(184, 420, 423, 194)); }));

    Desktop desktop;
    const std::string clip = Clip("clip320-20s.avi");  // still playing however long the machine takes
    GetParam().bring(desktop, clip);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Form1->CurrentFileName, clip);
    ASSERT_TRUE(WaitExposed(Form2));
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form2, QRect(0, 0, 320, 240)); }))
        << "the server has the video window at " << RectText(x::FrameRect(xcb_window_t(Form2->winId())))
        << ", the program at " << RectText(Form2->frameGeometry());
    ASSERT_TRUE(WaitUntil([] { return ShownFrame() > 0; }));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "in the window");
        if (fullScreen) {
            PressKeys(Form2, "F11");
            ASSERT_TRUE(WaitUntil([&] { return Form1->FullScreen && x::Settled(Form2, screen); }));
        }
        ASSERT_NO_FATAL_FAILURE(LeftClick("Пауза", MediaMode::Paused));
        ASSERT_NO_FATAL_FAILURE(LeftClick("Игра", MediaMode::Playing));
        RightClickOpensTheMenu();
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

INSTANTIATE_TEST_SUITE_P(WaysIn, FirstFile, ::testing::ValuesIn(kWaysIn),
                         [](const ::testing::TestParamInfo<WayIn>& way) { return std::string(way.param.name); });

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
