// The full-screen layout on the screen Xvfb was started with: the fit by
// truncated quotients, leaving, and how play and the flag meet.
#include <gtest/gtest.h>

#include <QScreen>
#include <iostream>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/SubtitleFiles.h"
#include "support/SurfacePicture.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }

void ToggleFullScreen() { Form2->N7->Click(); }

void OpenAndPlay(const std::string& clip) {
    OpenFile(Clip(clip));
    Form1->Image3->Click();
    ASSERT_TRUE(Form2->isVisible());
}

QRect Surface() { return Form1->MediaPlayer1->Surface()->geometry(); }

// The video window stands there, on the screen and as the program has it,
// once a window manager has answered.
bool VideoWindowAt(const QRect& r) {
    const bool at = WaitUntil([&] { return orvo::test::x::Settled(Form2, r); });
    if (!at) ADD_FAILURE() << "video window at " << Form2->x() << "," << Form2->y() << " " << Form2->width() << "x" << Form2->height();
    return at;
}

// The frame the screen itself shows where the panel lies.
int FrameOnScreenOverThePanel() {
    QWidget* panel = Form2->Panel1;
    const QRect area = QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()) & QRect(QPoint(0, 0), Screen());
    return DecodeFrameNumber(ScreenArea(area));
}

}  // namespace

TEST(FullScreen, FitsByTruncatedQuotientsAndLeavesWithoutRestoring) {
    struct Row {
        int sw, sh;
        const char* clip;
        int vw, vh;
        QRect panel;   // in the window
    };
    const Row rows[] = {
        {1024, 768, "fit-352x288.avi", 352, 288, {0, -34, 1024, 837}},
        {1024, 768, "fit-720x576.avi", 720, 576, {0, -25, 1024, 819}},
        {1024, 768, "clip640.avi", 640, 480, {0, 0, 1024, 768}},
        {1024, 768, "fit-352x240.avi", 352, 240, {0, 35, 1024, 698}},
        {1024, 768, "fit-480x640.avi", 480, 640, {224, 0, 576, 768}},
        {1024, 768, "fit-1920x1080.avi", 1920, 1080, {0, 96, 1024, 576}},
        {1280, 800, "fit-352x288.avi", 352, 288, {151, 0, 977, 800}},
    };
    int checked = 0;
    for (const Row& row : rows) {
        if (Screen() != QSize(row.sw, row.sh)) continue;
        // Metacity keeps a window that lies wholly on the screen there,
        // shrinking it to the screen, so a picture larger than the screen
        // never gets a window of its natural size under it.
        if (x::WindowManager() == "Metacity" && (row.vw > row.sw || row.vh > row.sh)) {
            std::cout << row.clip << ": not under metacity, which shrinks a window larger than the screen\n";
            continue;
        }
        ++checked;
        OpenAndPlay(row.clip);
        ASSERT_EQ(Form1->VideoWidth, row.vw) << row.clip;
        ASSERT_EQ(Form1->VideoHeight, row.vh) << row.clip;
        Form2->move(40, 30);   // wherever it was: entering and leaving forget it
        ASSERT_TRUE(VideoWindowAt(QRect(40, 30, row.vw, row.vh))) << row.clip;

        ToggleFullScreen();
        EXPECT_TRUE(Form1->FullScreen);
        EXPECT_TRUE(VideoWindowAt(QRect(QPoint(0, 0), Screen()))) << row.clip;
        EXPECT_EQ(Form2->Panel1->geometry(), row.panel) << row.clip;
        // The picture fills the panel from its top-left corner.
        EXPECT_EQ(Surface(), QRect(0, 0, row.panel.width(), row.panel.height())) << row.clip;
        // And the screen shows it there: paused, the frame read off the
        // screen over the panel is the one the device stands on (past frame
        // 0, whose bars are all black as the panel is).
        ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() >= 3; })) << row.clip;
        Form1->Image4->Click();
        EXPECT_TRUE(WaitUntil([] { return FrameOnScreenOverThePanel() == Form1->MediaPlayer1->Position(); }))
            << row.clip << ": frame " << FrameOnScreenOverThePanel() << " on screen at "
            << Form1->MediaPlayer1->Position();
        // Over the whole surface, not only where the last frame was drawn.
        EXPECT_TRUE(WaitUntil([] { return PictureFills(ScreenOverSurface(Form1->MediaPlayer1->Surface())); }))
            << row.clip << ": the picture does not fill the panel on screen";

        ToggleFullScreen();
        EXPECT_FALSE(Form1->FullScreen);
        EXPECT_TRUE(VideoWindowAt(QRect(0, 0, row.vw, row.vh))) << row.clip;
        // The panel keeps the full-screen size; the picture is natural size again.
        EXPECT_EQ(Form2->Panel1->geometry(), QRect(0, 0, row.panel.width(), row.panel.height())) << row.clip;
        EXPECT_EQ(Surface(), QRect(0, 0, row.vw, row.vh)) << row.clip;
        Form1->SpeedButton4->Click();
    }
    EXPECT_GT(checked, 0) << "no row for a screen of " << Screen().width() << "x" << Screen().height();
    EXPECT_TRUE(Errors().empty());
}

TEST(FullScreen, PlayMakesTheNormalLayoutAndLeavesTheFlag) {
    OpenAndPlay("clip320.avi");
    ToggleFullScreen();
    ASSERT_TRUE(VideoWindowAt(QRect(QPoint(0, 0), Screen())));
    Form1->SpeedButton4->Click();
    Form2->N3->Click();   // "Старт" in the full-screen layout
    EXPECT_TRUE(VideoWindowAt(QRect(0, 0, 320, 240)));
    EXPECT_EQ(Form2->Panel1->geometry(), QRect(0, 0, 320, 240));
    EXPECT_TRUE(Form1->FullScreen);

    // The first F11 changes nothing that can be seen and clears the flag ...
    ASSERT_TRUE(WaitUntil([] {
        Form2->activateWindow();
        return QApplication::activeWindow() == Form2;
    }));
    ASSERT_EQ(XDo({"key", "F11"}), 0);
    ASSERT_TRUE(WaitUntil([] { return !Form1->FullScreen; }));
    EXPECT_TRUE(VideoWindowAt(QRect(0, 0, 320, 240)));
    EXPECT_EQ(Form2->Panel1->geometry(), QRect(0, 0, 320, 240));
    // ... the second enters the full-screen layout.
    ASSERT_EQ(XDo({"key", "F11"}), 0);
    ASSERT_TRUE(WaitUntil([] { return Form1->FullScreen; }));
    EXPECT_TRUE(VideoWindowAt(QRect(QPoint(0, 0), Screen())));
    // The toggle leaves playback alone.
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Playing);
    ToggleFullScreen();
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

TEST(FullScreen, AClickOnTheBlackMarginTogglesPause) {
    OpenAndPlay("fit-1920x1080.avi");   // black above and below on either screen
    Form6->Show();
    ToggleFullScreen();
    const QRect panel = Form2->Panel1->geometry();
    ASSERT_GT(panel.top(), 0) << "this layout has margins above and below the picture";
    ASSERT_TRUE(WaitExposed(Form2));
    ASSERT_TRUE(VideoWindowAt(QRect(QPoint(0, 0), Screen())));
    // Clicks through the X server, where the screen shows the margins and the picture.
    const auto clickTo = [](QPoint at, const char* status) {
        EXPECT_EQ(XClickAt(Form2->mapToGlobal(at)), 0);
        EXPECT_TRUE(WaitUntil([status] { return Form1->Label2->Caption() == status; })) << at.x() << "," << at.y();
    };
    clickTo(QPoint(Screen().width() / 2, panel.top() / 2), "Пауза");
    clickTo(QPoint(Screen().width() / 2, panel.bottom() + 5), "Игра");
    // A click on the picture does the same.
    clickTo(panel.center(), "Пауза");
    ToggleFullScreen();
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

TEST(FullScreen, SoundOnlyMediaCoversTheScreenWithoutAFit) {
    OpenAndPlay("audio-only.mp3");
    ASSERT_EQ(Form1->VideoWidth, 0);
    const QRect panel = Form2->Panel1->geometry();
    ToggleFullScreen();
    EXPECT_TRUE(Form1->FullScreen);
    EXPECT_TRUE(VideoWindowAt(QRect(QPoint(0, 0), Screen())));
    EXPECT_EQ(Form2->Panel1->geometry(), panel);
    ToggleFullScreen();
    EXPECT_FALSE(Form1->FullScreen);
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

// Play, a click on the picture and the toggle in both directions leave the
// subtitle window in front of the video window, under a window manager as
// on a bare server: no full-screen layer lifts the video window over it.
TEST(FullScreenStacking, TheSubtitleWindowStaysInFrontOfTheVideoWindow) {
    OpenFile(Clip("clip480x640-20s.avi"));
    LoadSubtitles(WriteSubtitleFile("front.sub", "{0}{100000}Всё время\r\n"));
    Form5->Button1->Click();
    Form1->Image3->Click();
    ASSERT_TRUE(Form6->isVisible());
    ASSERT_TRUE(WaitUntil([] {
        return Form6->Label1->Caption() == "Всё время" && Form6->geometry().bottom() + 1 == Form2->Height();
    }));
    EXPECT_TRUE(WaitScreenShowsWindow(Form6)) << "after play";

    ASSERT_EQ(XClickAt(Form2->mapToGlobal(QPoint(Form2->width() / 2, Form2->height() / 3))), 0);
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Пауза"; }));
    EXPECT_TRUE(WaitScreenShowsWindow(Form6)) << "after a click on the picture";

    for (const bool entering : {true, false}) {
        XKeyIn(Form2, "F11");
        ASSERT_TRUE(WaitUntil([&] { return Form1->FullScreen == entering; }));
        ASSERT_TRUE(VideoWindowAt(entering ? QRect(QPoint(0, 0), Screen()) : QRect(0, 0, 480, 640)));
        ASSERT_TRUE(WaitUntil([] { return Form6->geometry().bottom() + 1 == Form2->Height(); }));
        EXPECT_TRUE(WaitScreenShowsWindow(Form6)) << (entering ? "after entering full screen" : "after leaving it");
    }

    // "Основная форма" brings the control window in front of the full-screen
    // picture; a click on the margin then brings the video window forward
    // where a window manager raises what is clicked, and the subtitle window
    // stays in front of it.
    XKeyIn(Form2, "F11");
    ASSERT_TRUE(VideoWindowAt(QRect(QPoint(0, 0), Screen())));
    const QRect panel = Form2->Panel1->geometry();
    ASSERT_GT(panel.left(), 0) << "this layout has margins beside the picture";
    Form2->N1->Click();
    EXPECT_TRUE(WaitScreenShowsWindow(Form1)) << "after \"Основная форма\"";
    ASSERT_EQ(XClickAt(QPoint(panel.left() / 2, Screen().height() / 2)), 0);
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Игра"; }));
    if (x::UnderWindowManager()) {
        EXPECT_TRUE(WaitUntil([] { return !ScreenShowsWindow(Form1); })) << "the click raised the video window";
    }
    EXPECT_TRUE(WaitScreenShowsWindow(Form6)) << "after a click on the margin";
    ToggleFullScreen();
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
