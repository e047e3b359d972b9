// A left click on the video window through the X server: on the picture
// (the panel's own native window takes it, the picture's lets it through)
// and, in the full-screen layout, on the black margin around it.
#include <gtest/gtest.h>

#include <QScreen>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/SurfacePicture.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

int ShownFrame() { return DecodeFrameNumber(ShownPicture(Form1->MediaPlayer1->Surface())); }

QPoint PictureCentre() {
    QWidget* panel = Form2->Panel1;
    return panel->mapToGlobal(panel->rect().center());
}

// Half-way between the screen's left edge and the picture's.
QPoint SideMargin() { return Form2->mapToGlobal(QPoint(Form2->Panel1->x() / 2, Form2->height() / 2)); }

// What the state the click leaves looks like.
struct After {
    const char* status;    // Label2
    const char* n4;        // the caption of "Пауза"/"Дальше"
    bool stopEnabled;      // SpeedButton4, N5 and the stop picture
    MediaMode mode;
    bool subtitlesInFront; // the subtitle window was given the focus
};

struct Click {
    const char* name;
    QPoint (*at)();
    After after;
};

// Each click from a state where the main window has the focus, so that a
// subtitle window brought forward shows as a change.
void ClickAndCheck(const Click& c) {
    ASSERT_TRUE(WaitUntil([] {
        Form1->SetFocus();
        return QApplication::activeWindow() == Form1;
    })) << c.name;
    const int before = ShownFrame();
    ASSERT_TRUE(XClickSeen(c.at())) << c.name;
    const After& a = c.after;
    EXPECT_EQ(Form1->Label2->Caption(), a.status) << c.name;
    EXPECT_EQ(Form2->N4->Caption(), a.n4) << c.name;
    EXPECT_EQ(Form1->SpeedButton4->Enabled(), a.stopEnabled) << c.name;
    EXPECT_EQ(Form2->N5->Enabled(), a.stopEnabled) << c.name;
    EXPECT_EQ(Form1->Image5->Visible(), a.stopEnabled) << c.name;
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), a.mode) << c.name;
    if (a.subtitlesInFront) {
        EXPECT_TRUE(WaitUntil([] { return QApplication::activeWindow() == Form6; })) << c.name;
    } else {
        // Whatever the window manager makes of the click, the program does not focus it.
        EXPECT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
        QTest::qWait(0);
        EXPECT_NE(QApplication::activeWindow(), Form6) << c.name;
    }
    // What the picture does: it stands while paused (on the device's own
    // position) and runs while playing.
    if (a.mode == MediaMode::Paused) {
        EXPECT_TRUE(WaitUntil([] { return ShownFrame() >= 0 && ShownFrame() == Form1->MediaPlayer1->Position(); }))
            << c.name;
    } else if (a.mode == MediaMode::Playing) {
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() > before; })) << c.name;
    }
}

void StartPlaying(const char* clip) {
    // The main window below the picture's middle, where the frame number is read.
    Form1->move(184, 420);
    OpenFile(Clip(clip));
    Form1->Image3->Click();
    ASSERT_TRUE(WaitExposed(Form2));
    // A subtitle window on screen, for the clicks that bring it forward.
    Form6->Show();
    ASSERT_TRUE(WaitExposed(Form6));
    ASSERT_TRUE(WaitUntil([] { return ShownFrame() > 0; }));
}

const After kPaused{"Пауза", "Дальше", false, MediaMode::Paused, true};
const After kResumed{"Игра", "Пауза", true, MediaMode::Playing, true};

}  // namespace

TEST(VideoClick, OnThePictureTogglesPauseAndBringsTheSubtitlesForward) {
    StartPlaying("clip320-20s.avi");
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form2, QRect(0, 0, 320, 240)); }));
    const Click clicks[] = {
        {"playing", PictureCentre, kPaused},
        {"paused", PictureCentre, kResumed},
    };
    for (const Click& c : clicks) ClickAndCheck(c);

    // Stopped, the toggle sends the device nothing and flips the layout only.
    Form1->SpeedButton4->Click();
    Form6->Show();
    const Click stopped[] = {
        {"stopped", PictureCentre, {"Игра", "Пауза", true, MediaMode::Stopped, true}},
        {"stopped, again", PictureCentre, {"Пауза", "Дальше", false, MediaMode::Stopped, true}},
    };
    for (const Click& c : stopped) ClickAndCheck(c);
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

TEST(VideoClick, InFullScreenThePictureAndTheMarginBothToggle) {
    // A 4:3 clip of 20 s on the 16:10 screen this test runs on: margins left
    // and right, and still playing however long the machine takes.
    StartPlaying("clip320-20s.avi");
    Form2->N7->Click();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_TRUE(WaitUntil([&] { return x::Settled(Form2, QRect(QPoint(0, 0), screen)); }));
    ASSERT_GT(Form2->Panel1->x(), 1);
    const After marginResumed{"Игра", "Пауза", true, MediaMode::Playing, false};
    const After marginPaused{"Пауза", "Дальше", false, MediaMode::Paused, false};
    const Click clicks[] = {
        {"picture, playing", PictureCentre, kPaused},
        {"margin, paused", SideMargin, marginResumed},
        {"margin, playing", SideMargin, marginPaused},
        {"picture, paused", PictureCentre, kResumed},
    };
    for (const Click& c : clicks) ClickAndCheck(c);
    Form2->N7->Click();
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
