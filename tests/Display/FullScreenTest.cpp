// The full-screen layout on the screen Xvfb was started with: the fit by
// truncated quotients, leaving, and how every way of playing and seeking
// meets it; where play puts the video window and what it shows there.
#include <gtest/gtest.h>

#include <QScreen>
#include <iostream>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "platform/media/VideoSurface.h"
#include "app/MediaControls.h"
#include "common/Geometry.h"
#include "support/AppHarness.h"
#include "support/MprisClient.h"
#include "support/PrivateBus.h"
#include "support/XKeys.h"
#include "support/XPointer.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/SubtitleFiles.h"
#include "support/SurfacePicture.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

PrivateBus* g_bus = nullptr;
std::unique_ptr<MediaControls> g_controls;

// Once the windows exist, the desktop's controls on the private bus.
class ControlsOnTheBus : public ::testing::Environment {
    void SetUp() override { g_controls = MediaControls::Start(); }
    void TearDown() override { g_controls.reset(); }
};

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

namespace {

std::string Status() { return Form1->Label2->Caption(); }

// The menu, the status word and the control window's pictures say what the
// device does.
void ExpectTheControlsShowTheDevice(const std::string& what) {
    const MediaMode mode = Form1->MediaPlayer1->Mode();
    const bool stopped = mode == MediaMode::Stopped;
    EXPECT_EQ(Form2->N3->Enabled(), stopped) << what;
    EXPECT_EQ(Form1->Image3->Visible(), stopped) << what;
    if (stopped) return;
    const bool playing = mode == MediaMode::Playing;
    EXPECT_EQ(Status(), playing ? "Игра" : "Пауза") << what;
    EXPECT_EQ(Form2->N4->Caption(), playing ? "Пауза" : "Дальше") << what;
    EXPECT_EQ(Form2->N5->Enabled(), playing) << what;
    EXPECT_EQ(Form1->Image5->Visible(), playing) << what;
}

MprisClient& Desktop() {
    static MprisClient client{QString::fromStdString(g_bus->Address()), QStringLiteral("org.mpris.MediaPlayer2.orvo")};
    return client;
}

QDBusObjectPath TrackId() {
    return Desktop().Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
}

// The device has gone on from the position: it played or stood elsewhere.
bool MovedFrom(int position) { return Form1->MediaPlayer1->Position() != position; }

struct Way {
    const char* name;
    std::function<void()> act;
};

// Each way of seeking or playing again, as the user gives it; each returns
// once the device has done it.
const Way kWays[] = {
    {"Right", [] {
         const int at = Form1->MediaPlayer1->Position();
         ASSERT_TRUE(XKeysIn(Form2, "Right"));
         ASSERT_TRUE(WaitUntil([at] { return Form1->MediaPlayer1->Position() >= at + 100; }));
     }},
    {"Left", [] {
         orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 300); });
         ASSERT_TRUE(XKeysIn(Form2, "Left"));
         ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() < 290; }));
     }},
    {"a press on the track", [] {
         // "Основная форма" brings the control window in front of the picture.
         ASSERT_TRUE(XKeysIn(Form2, "ctrl+m"));
         ASSERT_TRUE(WaitScreenShowsWindow(Form1));
         const int at = Form1->MediaPlayer1->Position();
         ASSERT_TRUE(XClickSeen(Form1->Shape1->mapToGlobal(QPoint(200, 4))));
         ASSERT_TRUE(WaitUntil([at] { return Form1->MediaPlayer1->Position() > at + 100; }));
     }},
    {"the desktop's SetPosition", [] {
         ASSERT_EQ(Desktop().Command("SetPosition", {QVariant::fromValue(TrackId()), qlonglong(15'000'000)}).type(),
                   QDBusMessage::ReplyMessage);
         ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() >= 370; }));
     }},
    {"the desktop's Seek", [] {
         const int at = Form1->MediaPlayer1->Position();
         ASSERT_EQ(Desktop().Command("Seek", {qlonglong(-6'000'000)}).type(), QDBusMessage::ReplyMessage);
         ASSERT_TRUE(WaitUntil([at] { return Form1->MediaPlayer1->Position() < at - 100; }));
     }},
    {"Stop and Старт", [] {
         ASSERT_TRUE(XKeysIn(Form2, "ctrl+r"));
         ASSERT_EQ(Status(), "Стоп");
         ASSERT_TRUE(XKeysIn(Form2, "ctrl+s"));
         ASSERT_TRUE(WaitUntil([] { return MovedFrom(0); }));
     }},
    {"Space at the end", [] {
         orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 480); });
         ASSERT_TRUE(WaitUntil([] { return Status() == "Стоп"; }));
         ASSERT_TRUE(XKeysIn(Form2, "space"));
         ASSERT_TRUE(WaitUntil([] { return MovedFrom(0); }));
     }},
};

// Where the X server stacks a top-level window among the root's children,
// bottom to top: under a window manager, its frame.
int StackingIndex(QWidget* window) {
    xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = x::Root();
    for (;;) {
        x::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x::Connection(), xcb_query_tree(x::Connection(), w), nullptr),
                                              &std::free);
        if (!tree) return -1;
        if (tree->parent == root) break;
        w = tree->parent;
    }
    const std::vector<xcb_window_t> children = x::Children(root);
    return int(std::find(children.begin(), children.end(), w) - children.begin());
}

// The video window's own pixels, as the server holds them.
QImage VideoWindowPixels() {
    xcb_connection_t* c = x::Connection();
    const auto w = static_cast<xcb_window_t>(Form2->winId());
    x::Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, std::uint16_t(Form2->width()),
                                             std::uint16_t(Form2->height()), ~0u),
                            nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < Form2->width() * Form2->height() * 4) return {};
    return QImage(xcb_get_image_data(reply.get()), Form2->width(), Form2->height(), Form2->width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

// Pixels that are not black outside the picture's rectangle, but for the
// panel's one-pixel bevel where the picture does not cover it.
int LitPixelsOutside(const QImage& image, const QRect& picture) {
    const QRect inside = image.rect().adjusted(1, 1, -1, -1);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inside.contains(x, y) && !picture.contains(x, y) && qGray(image.pixel(x, y)) > 16) ++lit;
    return lit;
}

}  // namespace

// Play keeps the control window in front of the video window, also where
// the picture lies over it (a 640-wide one reaches past its left edge).
TEST(VideoWindowStacking, PlayKeepsTheControlWindowInFront) {
    Form1->move(184, 112);
    OpenAndPlay("clip640.avi");
    ASSERT_TRUE(VideoWindowAt(QRect(0, 0, 640, 480)));
    ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
    EXPECT_TRUE(WaitUntil([] { return StackingIndex(Form1) > StackingIndex(Form2); }))
        << "control window at " << StackingIndex(Form1) << ", video window at " << StackingIndex(Form2);
    EXPECT_TRUE(WaitScreenShowsWindow(Form1));
    // A seek is a play too.
    ASSERT_TRUE(XKeysIn(Form2, "Right"));
    ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
    EXPECT_TRUE(WaitUntil([] { return StackingIndex(Form1) > StackingIndex(Form2); })) << "after a seek";
    Form1->SpeedButton4->Click();
    MoveControlWindowAside();
    EXPECT_TRUE(Errors().empty());
}

// An open while a larger picture plays leaves the window at its size: where
// the new picture does not reach it is black, never what was there before.
TEST(VideoWindowPixels, AnOpenWhilePlayingLeavesBlackWhereThereIsNoPicture) {
    OpenAndPlay("clip640.avi");
    ASSERT_TRUE(VideoWindowAt(QRect(0, 0, 640, 480)));
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() >= 10; }));
    OpenFile(Clip("clip320.avi"));
    ASSERT_EQ(Form2->size(), QSize(640, 480));
    QImage shown;
    EXPECT_TRUE(WaitUntil([&] {
        shown = VideoWindowPixels();
        return !shown.isNull() && LitPixelsOutside(shown, QRect(0, 0, 320, 240)) == 0;
    })) << LitPixelsOutside(shown, QRect(0, 0, 320, 240)) << " pixels lit outside the picture";
    if (!shown.isNull()) shown.save(x::ShotName(QStringLiteral("open-while-playing")));
    EXPECT_TRUE(Errors().empty());
}

// In the window layout a seek leaves the window where the user moved it;
// a play from the stopped state puts it back at the corner.
TEST(VideoWindow, ASeekKeepsTheWindowWhereTheUserMovedIt) {
    OpenAndPlay("clip320-20s.avi");
    ASSERT_TRUE(VideoWindowAt(QRect(0, 0, 320, 240)));
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        // Moved by another client, as a window manager or a user's tool does.
        ASSERT_EQ(XDo({"windowmove", "--sync", QString::number(Form2->winId()), "300", "200"}), 0);
        ASSERT_TRUE(VideoWindowAt(QRect(300, 200, 320, 240)));
        way.act();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
        const bool seek = std::string(way.name) != "Stop and Старт" && std::string(way.name) != "Space at the end";
        EXPECT_TRUE(VideoWindowAt(seek ? QRect(300, 200, 320, 240) : QRect(0, 0, 320, 240)));
        EXPECT_FALSE(Form1->FullScreen);
        ExpectTheControlsShowTheDevice(way.name);
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// The keys' seek keeps a paused film paused, on the frame 5 s on or back,
// in the window and in full screen; Space plays on from there.
TEST(VideoWindow, AKeysSeekWhilePausedStaysPausedOnItsFrame) {
    OpenAndPlay("clip320-20s.avi");   // 25 frames a second
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "in full screen" : "in the window");
        if (full) {
            ASSERT_TRUE(XKeysIn(Form2, "F11"));
        }
        orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 200); });
        ASSERT_TRUE(XKeysIn(Form2, "space"));
        ASSERT_EQ(Form1->MediaPlayer1->Mode(), MediaMode::Paused);
        int at = Form1->MediaPlayer1->Position();
        for (const auto& [key, by] : {std::pair{"Right", 125}, std::pair{"Left", -125}, std::pair{"Left", -125}}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(XKeysIn(Form2, key));
            at += by;
            EXPECT_EQ(Form1->MediaPlayer1->Mode(), MediaMode::Paused);
            EXPECT_EQ(Form1->MediaPlayer1->Position(), at);
            EXPECT_TRUE(WaitUntil([at] { return FrameOnScreenOverThePanel() == at; }))
                << "frame " << FrameOnScreenOverThePanel() << " on screen";
            EXPECT_EQ(Form1->Label1->Caption(), std::to_string(at) + "/500");
            ExpectTheControlsShowTheDevice(key);
        }
        ASSERT_TRUE(XKeysIn(Form2, "space"));
        EXPECT_EQ(Form1->MediaPlayer1->Mode(), MediaMode::Playing);
        EXPECT_TRUE(WaitUntil([at] { return FrameOnScreenOverThePanel() > at + 2; }));
        ExpectTheControlsShowTheDevice("Space after the seeks");
        EXPECT_EQ(Form1->FullScreen, full);
        if (full) {
            ASSERT_TRUE(XKeysIn(Form2, "F11"));
        }
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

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

// Whatever plays again or seeks in full screen lays the full-screen layout
// out again, the flag and the screen in step: the next F11 leaves it.
TEST(FullScreen, EveryWayOfSeekingAndPlayingAgainKeepsTheLayout) {
    OpenAndPlay("clip320-20s.avi");   // 500 frames
    const QRect screen(QPoint(0, 0), Screen());
    const orvo::PanelFit fit = orvo::FitFullScreen(screen.width(), screen.height(), 320, 240);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(XKeysIn(Form2, "F11"));
        ASSERT_TRUE(Form1->FullScreen);
        ASSERT_TRUE(VideoWindowAt(screen));
        way.act();
        ASSERT_FALSE(HasFatalFailure());
        // Whatever the window manager makes of the play's requests has come back.
        ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
        EXPECT_TRUE(Form1->FullScreen);
        EXPECT_TRUE(VideoWindowAt(screen));
        EXPECT_EQ(Form2->Panel1->geometry(), QRect(fit.Left, fit.Top, fit.Width, fit.Height));
        EXPECT_EQ(Surface(), QRect(0, 0, fit.Width, fit.Height));
        ExpectTheControlsShowTheDevice(way.name);
        ASSERT_TRUE(XKeysIn(Form2, "F11"));
        EXPECT_FALSE(Form1->FullScreen);
        EXPECT_TRUE(VideoWindowAt(QRect(0, 0, 320, 240)));
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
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

int main(int argc, char** argv) {
    // Before the application: this bus is the session bus of the player here.
    PrivateBus bus;
    bus.UseAsSessionBus();
    g_bus = &bus;
    ::testing::AddGlobalTestEnvironment(new ControlsOnTheBus);
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
