// The main control window: its shape, the drag rule with OverControl, the
// pictures, the track, the close picture and the status word, each pointer
// action performed through the X server on the mapped window.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMenu>
#include <cstdlib>
#include <functional>
#include <optional>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/SurfacePicture.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

QPoint Centre(QWidget* control) { return control->geometry().center(); }

// A point of the main window, on the screen.
QPoint G(QPoint inWindow) { return Form1->mapToGlobal(inWindow); }
QPoint G(QWidget* control) { return G(Centre(control)); }

// The main window at a place, in front of the others there.
void PlaceMainWindow(QPoint at) {
    Form1->move(at);
    ASSERT_TRUE(WaitUntil([&] { return x::Settled(Form1, QRect(at, QSize(423, 194))); }));
    ASSERT_TRUE(WaitUntil([] {
        Form1->SetFocus();
        for (QPoint p : {QPoint(300, 40), QPoint(12, 12), QPoint(132, 80)}) {
            QWidget* w = QApplication::widgetAt(G(p));
            if (!w || w->window() != Form1) return false;
        }
        return true;
    }));
}

// Clear of the video window (at most 320 wide here) and of a subtitle window
// under it, so that a click lands on the main window whatever is in front.
const QPoint kClear(420, 300);

}  // namespace

TEST(MainWindow, ShapeIsTheUnionOfTheNineFigures) {
    const QRegion shape = Form1->mask();
    const QPoint inside[] = {
        {50, 50},   {5, 50},    {94, 50},   // the big circle
        {60, 31},   {400, 69},  {240, 50},  // the bar
        {395, 45},                          // the bar's right tab
        {240, 18},  {196, 31},              // the title tab
        {12, 2},                            // the close circle
        {95, 10},                           // the open circle
        {99, 88},   {116, 88},  {132, 88},  // the three small circles
    };
    const QPoint outside[] = {
        {0, 0},     {422, 0},   {0, 193},   {422, 193},  // corners
        {401, 50},  {300, 71},  {300, 29},  {289, 20},   // just past the bar and the tab
        {30, 130},  {100, 140}, {150, 150}, {40, 145},   // the hidden buttons and media component
        {143, 80},  {110, 95},
    };
    for (const QPoint& p : inside) EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();
    for (const QPoint& p : outside) EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
    EXPECT_EQ(Form1->geometry(), QRect(184, 112, 423, 194));
}

TEST(MainWindow, DragRuleFollowsWhereThePointerCameFrom) {
    OpenFile(Clip("clip320.avi"));
    PlaceMainWindow({184, 112});
    struct Origin {
        const char* name;
        QWidget* control;   // null: the pointer has touched no control yet
        bool setsOverControl;
    };
    const Origin origins[] = {
        {"nowhere yet", nullptr, false}, {"Image3", Form1->Image3, true},  {"Image7", Form1->Image7, true},
        {"Shape1", Form1->Shape1, true}, {"Shape2", Form1->Shape2, true},  {"Label1", Form1->Label1, false},
        {"Image2", Form1->Image2, false}, {"Label3", Form1->Label3, false}, {"Label2", Form1->Label2, false},
    };
    // What the move onto the landing does to OverControl; a press drags
    // exactly when OverControl is false then.
    enum class OnMove { Keeps, Clears, Sets };
    struct Landing {
        const char* name;
        QPoint at;
        OnMove move;
    };
    const Landing landings[] = {
        {"background", {300, 40}, OnMove::Keeps},          {"Shape3", {40, 80}, OnMove::Keeps},
        {"Label1", Centre(Form1->Label1), OnMove::Clears}, {"Image2", Centre(Form1->Image2), OnMove::Clears},
        {"Label3", Centre(Form1->Label3), OnMove::Clears}, {"Label2", Centre(Form1->Label2), OnMove::Keeps},
        // The thumb is an active control: the move onto it sets the flag, so
        // its press never drags, and it has no press of its own.
        {"Shape2", Centre(Form1->Shape2), OnMove::Sets},
    };
    const QPoint by(5, 3);
    for (const auto& origin : origins) {
        for (const auto& landing : landings) {
            const std::string what = std::string("from ") + origin.name + " press on " + landing.name;
            // Start afresh: no subtitle window over the main one (a click on
            // the status word shows it), every earlier event handled (the move
            // onto the bar's background changes nothing), the flag as at start-up.
            Form6->Hide();
            ASSERT_TRUE(WaitUntil([] { return !x::Viewable(static_cast<xcb_window_t>(Form6->winId())); })) << what;
            ASSERT_TRUE(XMoveSeen(G(QPoint(250, 48)))) << what;
            Form1->OverControl = false;
            if (origin.control) {
                ASSERT_TRUE(XMoveSeen(G(origin.control))) << what;
            }
            // The origin's own effect, then the move onto the landing control (which may change it).
            const bool after = landing.move == OnMove::Keeps ? origin.setsOverControl : landing.move == OnMove::Sets;
            ASSERT_TRUE(XMoveSeen(G(landing.at))) << what;
            EXPECT_EQ(Form1->OverControl, after) << what;

            const QPoint start = Form1->pos();
            ASSERT_TRUE(XPressDragSeen(G(landing.at), by)) << what;
            const bool drags = !after;
            if (drags) {
                EXPECT_TRUE(WaitUntil([&] { return x::Settled(Form1, QRect(start + by, Form1->size())); })) << what;
            } else {
                EXPECT_EQ(Form1->pos(), start) << what;
            }
            // Only an undragged press on the status word is a click: it shows the subtitle window.
            if (landing.name == std::string("Label2")) {
                EXPECT_EQ(Form6->isVisible(), !drags) << what;
            }
            EXPECT_EQ(Form1->Label2->Caption(), "Стоп") << what << ": nothing played or sought";
            if (Form1->pos() != start) PlaceMainWindow(start);
        }
    }
    Form6->Hide();
    EXPECT_TRUE(Errors().empty());
}

TEST(MainWindow, PicturesRunTheirCommandsWhereTheyAreShown) {
    OpenFile(Clip("clip320.avi"));
    PlaceMainWindow(kClear);
    const QPoint place = Form1->pos();
    // A hidden picture takes no moves: the pause picture is hidden now.
    ASSERT_TRUE(XMoveSeen(G(Form1->Label3)));
    ASSERT_TRUE(XMoveSeen(G(Form1->Image4)));
    EXPECT_FALSE(Form1->OverControl);

    struct Click {
        const char* name;
        QWidget* picture;       // clicked at its centre, shown or not
        const char* status;     // Label2 afterwards
        orvo::MediaMode mode;
    };
    using orvo::MediaMode;
    const Click clicks[] = {
        {"pause, hidden while stopped", Form1->Image4, "Стоп", MediaMode::Stopped},
        {"stop, hidden while stopped", Form1->Image5, "Стоп", MediaMode::Stopped},
        {"play", Form1->Image3, "Игра", MediaMode::Playing},
        {"play, hidden while playing", Form1->Image3, "Игра", MediaMode::Playing},
        {"pause", Form1->Image4, "Пауза", MediaMode::Paused},
        {"stop, hidden while paused", Form1->Image5, "Пауза", MediaMode::Paused},
        {"pause again: resume", Form1->Image4, "Игра", MediaMode::Playing},
        {"stop", Form1->Image5, "Стоп", MediaMode::Stopped},
    };
    for (const Click& c : clicks) {
        // The hand comes from the title, over which a press would drag.
        ASSERT_TRUE(XMoveSeen(G(Form1->Label3))) << c.name;
        ASSERT_TRUE(XClickSeen(G(c.picture))) << c.name;
        EXPECT_EQ(Form1->Label2->Caption(), c.status) << c.name;
        EXPECT_EQ(Form1->MediaPlayer1->Mode(), c.mode) << c.name;
        EXPECT_EQ(Form1->pos(), place) << c.name;
        if (c.mode == MediaMode::Playing) {
            EXPECT_TRUE(Form2->isVisible()) << c.name;
        }
    }
    // The status word, pressed after a picture, is a click: the subtitle window shows.
    Form6->Hide();
    ASSERT_TRUE(XMoveSeen(G(Form1->Image7)));
    ASSERT_TRUE(XClickSeen(G(Form1->Label2)));
    EXPECT_TRUE(WaitUntil([] { return Form6->isVisible(); }));
    Form6->Hide();
    // The folder shows the open dialog.
    auto shown = OnModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    ASSERT_TRUE(XClickSeen(G(Form1->Image7)));
    EXPECT_TRUE(WaitUntil([&] { return *shown; }));
    EXPECT_EQ(Form1->pos(), place);
    EXPECT_TRUE(Errors().empty());
}

TEST(MainWindow, StatusWordShowsTheSubtitleWindowWhateverTheSwitch) {
    Form5->SubtitlesOn = false;
    Form6->Hide();
    Form1->Label2->Click();
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_FALSE(Form5->SubtitlesOn);
    Form6->Hide();
}

TEST(MainWindow, RightPressNeverDragsAndItsReleaseOpensTheMenu) {
    PlaceMainWindow(kClear);
    ASSERT_TRUE(XMoveSeen(G(Form1->Label3)));   // a left press here would drag
    ASSERT_TRUE(XPressDragSeen(G(QPoint(300, 40)), {40, 30}, 3));
    QMenu* menu = Form2->PopupMenu1->Menu();
    EXPECT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
    EXPECT_EQ(Form1->pos(), kClear);
    menu->close();
    ASSERT_TRUE(WaitUntil([menu] { return !menu->isVisible(); }));
}

namespace {

// The real device with the engine slowed to a frame every four seconds, so
// that the frame a seek lands on can still be read off the screen after the
// press, however busy the machine. Everything else is the real device.
class SlowPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        auto* device = new orvo::MediaDevice({.NullAudio = true}, Form1);
        device->SetEngineOptionsForTest({{"speed", "0.01"}});
        inPlace.emplace(device);
    }
    void TearDown() override { inPlace.reset(); }
    std::optional<orvo::test::DeviceInPlace> inPlace;
};

int ShownFrame() { return orvo::test::DecodeFrameNumber(ShownPicture(Form1->MediaPlayer1->Surface())); }

}  // namespace

TEST_F(SlowPlayback, APressOnTheTrackSeeksToTheFrameOfThePoint) {
    OpenFile(Clip("clip320-20s.avi"));
    ASSERT_EQ(Form1->MediaLength, 500);   // the divisor is 282: frame = 500 * x / 282
    PlaceMainWindow(kClear);
    const QRect track = Form1->Shape1->geometry();
    const auto inTrack = [track](int x, int y) { return [=] { return track.topLeft() + QPoint(x, y); }; };
    struct Press {
        const char* name;
        std::function<QPoint()> at;   // in the window
        std::optional<int> frame;     // none: nothing happens
    };
    // In an order that keeps the thumb, which takes its own presses, away
    // from the next point, and each frame far from the one before. "Near the
    // end" leaves a minute of the slowed film: the presses after it must not
    // meet its end.
    const Press presses[] = {
        {"middle", inTrack(141, 4), 250},
        {"the length itself: from the start", inTrack(282, 4), 0},
        {"near the end", inTrack(271, 4), 480},
        {"on the thumb", [] { return Centre(Form1->Shape2); }, std::nullopt},
        {"start, top edge", inTrack(0, 0), 0},
        {"middle, bottom edge", inTrack(141, 8), 250},
        {"past the length", inTrack(283, 4), std::nullopt},
        {"right edge", inTrack(288, 4), std::nullopt},
        {"just above the track", inTrack(200, -1), std::nullopt},
        {"just below the track", inTrack(200, 9), std::nullopt},
        {"just left of the track", inTrack(-1, 4), std::nullopt},
    };
    for (const Press& p : presses) {
        // The thumb where the tick puts it for the device's position.
        ASSERT_TRUE(WaitUntil([] {
            return Form1->Shape2->x() == 107 + 282 * Form1->MediaPlayer1->Position() / 500;
        })) << p.name;
        const int before = ShownFrame();
        const int position = Form1->MediaPlayer1->Position();
        ASSERT_TRUE(XClickSeen(G(p.at()))) << p.name;
        EXPECT_EQ(Form1->pos(), kClear) << p.name;
        if (!p.frame) {
            EXPECT_EQ(Form1->Label2->Caption(), position == 0 ? "Стоп" : "Игра") << p.name;
            EXPECT_LE(std::abs(Form1->MediaPlayer1->Position() - position), 1) << p.name;
            EXPECT_LE(std::abs(ShownFrame() - before), 1) << p.name;
            continue;
        }
        EXPECT_EQ(Form1->Label2->Caption(), "Игра") << p.name;
        EXPECT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Playing) << p.name;
        // The picture jumps to the point's frame. Each is hundreds of frames
        // from the one before, which the slowed engine would take a quarter
        // of an hour to play through, so only the seek can bring it.
        const int frame = *p.frame;
        EXPECT_TRUE(WaitUntil([&] { return ShownFrame() >= frame && ShownFrame() <= frame + 1; }))
            << p.name << ": frame " << ShownFrame() << " shown, " << before << " before";
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

// Runs last, in a suite of its own after the others: the close picture ends
// the program, also while a file plays.
TEST(MainWindowAtTheEnd, CloseCrossEndsTheProgram) {
    OpenFile(Clip("clip320.avi"));
    PlaceMainWindow(kClear);
    Form1->Image3->Click();
    ASSERT_TRUE(WaitExposed(Form2));
    QTimer::singleShot(0, [] {
        XMoveSeen(G(Form1->Label3));
        XClickSeen(G(Form1->Image1));
    });
    EXPECT_EQ(orvo::forms::Application::Instance()->Run(), 0);
    EXPECT_FALSE(Form1->isVisible());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
