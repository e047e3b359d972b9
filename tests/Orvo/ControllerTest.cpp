// The playback controller on the real device and clips, driven through the
// controls a user presses.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <sstream>

#include "About/About.h"
#include "Display/Display.h"
#include "FileInfo/FileInfo.h"
#include "List/List.h"
#include "Orvo/ControllerLayout.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/XWindows.h"

using namespace orvo::test;
using orvo::MediaMode;

// Runs first: it starts from the state the program starts in.
TEST(Controller, LayoutsFollowEveryCommand) {
    ASSERT_TRUE(Form1->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{Form2, OKBottomDlg, Form3, Form4, Form5, Form6})
        EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Current(), kAtStart);
    EXPECT_EQ(Form1->MediaLength, 0);
    EXPECT_FALSE(Form1->OverControl);
    EXPECT_FALSE(Form1->FullScreen);

    Layout paused = kPlaying;
    paused.SB4 = paused.N5 = paused.Img5 = false;
    paused.Status = "Пауза";
    paused.N4Caption = "Дальше";
    Layout openedWhilePlaying = kPlaying;
    openedWhilePlaying.SB2 = openedWhilePlaying.N3 = openedWhilePlaying.Img3 = true;
    openedWhilePlaying.Status = "Стоп";
    Layout firstOpen = kStopped;
    firstOpen.N7 = false;

    struct Step {
        const char* name;
        std::function<void()> act;
        Layout layout;
        MediaMode mode;
    };
    const Step steps[] = {
        {"open", [] { OpenFile(Clip("clip320.avi")); }, firstOpen, MediaMode::Stopped},
        {"play", Play, kPlaying, MediaMode::Playing},
        {"pause", PauseToggle, paused, MediaMode::Paused},
        {"pause again", PauseToggle, kPlaying, MediaMode::Playing},
        {"stop", Stop, kStopped, MediaMode::Stopped},
        {"play after stop", Play, kPlaying, MediaMode::Playing},
        {"open a second file while playing", [] { OpenFile(Clip("clip320.mpg")); }, openedWhilePlaying,
         MediaMode::Stopped},
    };
    for (const auto& step : steps) {
        const QRect videoWindow = Form2->geometry();
        step.act();
        EXPECT_EQ(Current(), step.layout) << step.name;
        EXPECT_EQ(Form1->MediaPlayer1->Mode(), step.mode) << step.name;
        if (std::string(step.name).rfind("open", 0) == 0) {
            // The open leaves the video window alone and the file at its start.
            EXPECT_EQ(Form2->geometry(), videoWindow) << step.name;
            EXPECT_EQ(Form1->MediaPlayer1->Position(), 0) << step.name;
        }
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Form1->MediaLength, 100);
    EXPECT_EQ(Form1->VideoWidth, 320);
    EXPECT_EQ(Form1->VideoHeight, 240);
    EXPECT_EQ(Form1->Caption(), "Orvo Player 0.9 - [" + Clip("clip320.mpg") + "]");
    EXPECT_EQ(Form2->Caption(), "Просмотр - [" + Clip("clip320.mpg") + "]");
}

TEST(Controller, VideoWindowCaptionShowsANameThatIsNotUtf8) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/\xCF\xF0\xE8\xEC\xE5\xF0 \xFF.avi";
    ASSERT_TRUE(std::filesystem::copy_file(Clip("clip320.avi"), path));
    OpenFile(path);
    ASSERT_TRUE(Errors().empty()) << Errors().front().Text;
    EXPECT_EQ(Form1->CurrentFileName, path);
    // The name shows in its code page, the rest stays Russian.
    EXPECT_EQ(Form2->Caption(), "Просмотр - [" + dir.path().toStdString() + "/Пример я.avi]");
    OpenFile(Clip("clip320.mpg"));  // the dialog starts where the last file was
    // QTemporaryDir cannot remove a name that is not UTF-8: it would stay behind.
    std::filesystem::remove(path);
}

TEST(Controller, OpenThroughTheDialogRunsWhileItIsUp) {
    bool dialogUpDuringOpen = false;
    const auto check = Form1->OpenDialog1->OnCanClose;
    Form1->OpenDialog1->OnCanClose = [&](QObject* sender, bool& canClose) {
        dialogUpDuringOpen = Form1->OpenDialog1->Dialog() && Form1->OpenDialog1->Dialog()->isVisible();
        check(sender, canClose);
    };
    auto done = OnModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters().value(0).toStdString(), "Файлы видео (*.avi *.mpg)");
        // Let the folder load and its former name be selected, as before a user types.
        auto* list = dialog->findChild<QAbstractItemView*>("listView");
        EXPECT_TRUE(WaitUntil([&] { return list->selectionModel()->hasSelection(); }));
        list->clearSelection();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromStdString(Clip("clip320.avi")));
        QTest::keyClick(name, Qt::Key_Return);
    });
    Form1->Image7->Click();
    Form1->OpenDialog1->OnCanClose = check;
    EXPECT_TRUE(*done);
    EXPECT_TRUE(dialogUpDuringOpen);
    EXPECT_EQ(Form1->CurrentFileName, Clip("clip320.avi"));
    EXPECT_EQ(Form1->MediaLength, 100);
    EXPECT_EQ(Form1->OpenDialog1->FileName(), Clip("clip320.avi"));
    EXPECT_TRUE(Errors().empty());
}

TEST(Controller, PlayPutsTheVideoWindowTopLeftAndTheSubtitleWindowInFront) {
    // 20 s: the picture must still have frames to move on to after the
    // pause, whatever the host's load.
    OpenFile(Clip("clip320-20s.avi"));
    Form2->SetBounds(300, 200, 50, 60);   // wherever the user had it
    ASSERT_TRUE(WaitUntil([] { return orvo::test::x::Settled(Form2, QRect(300, 200, 50, 60)); }));
    Form5->SubtitlesOn = true;
    const quint64 painted = Form1->MediaPlayer1->Surface()->PaintedCount();
    Play();
    EXPECT_EQ(Form2->Left(), 0);
    EXPECT_EQ(Form2->Top(), 0);
    EXPECT_EQ(Form2->Width(), 320);
    EXPECT_EQ(Form2->Height(), 240);
    EXPECT_EQ(Form2->Panel1->geometry(), QRect(0, 0, 320, 240));
    EXPECT_TRUE(Form2->isVisible());
    ASSERT_TRUE(Form6->isVisible());
    EXPECT_TRUE(WaitUntil([] { return QApplication::activeWindow() == Form6; }));

    // The picture moves while playing and stands while paused. Until this
    // play has put a frame the window may show anything.
    ASSERT_TRUE(WaitUntil([painted] {
        return Form1->MediaPlayer1->Surface()->PaintedCount() > painted && ShownFrame() >= 3;
    }));
    const int before = ShownFrame();
    ASSERT_TRUE(WaitUntil([&] { return ShownFrame() > before + 2; }));

    // A click on the picture is a click on the panel: pause, subtitle window to the front.
    RoutedClick(Form2, QPoint(160, 120));
    EXPECT_EQ(Form1->Label2->Caption(), "Пауза");
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), MediaMode::Paused);
    // A frame already on its way may still arrive; once settled the picture
    // is the paused position's frame, and it stands over the ticks that follow.
    const int paused = Form1->MediaPlayer1->Position();
    ASSERT_TRUE(WaitUntil([] { return ShownFrame() == Form1->MediaPlayer1->Position(); }))
        << "shows " << ShownFrame() << " at " << Form1->MediaPlayer1->Position();
    const int standing = ShownFrame();
    EXPECT_EQ(standing, paused);
    WaitTicks(6);
    EXPECT_EQ(ShownFrame(), standing);
    EXPECT_EQ(Form1->MediaPlayer1->Position(), standing);
    RoutedClick(Form2, QPoint(160, 120));
    EXPECT_EQ(Form1->Label2->Caption(), "Игра");
    ASSERT_TRUE(WaitUntil([&] { return ShownFrame() > standing + 2; }));
    Stop();
    Form5->SubtitlesOn = false;
    EXPECT_FALSE(Form6->isVisible());
    EXPECT_TRUE(Errors().empty());
}

TEST(Controller, SeekMapsTheTrackOntoTheLength) {
    OpenFile(Clip("clip320.avi"));
    ASSERT_EQ(Form1->MediaLength, 100);
    Play();
    PauseToggle();
    ASSERT_EQ(Form1->Label2->Caption(), "Пауза");

    // A seek while paused plays on from the new place, and the menu says so.
    SeekAt(141);   // 100 * 141 / 282
    EXPECT_EQ(Current(), kPlaying);
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), MediaMode::Playing);
    EXPECT_GE(Form1->MediaPlayer1->Position(), 50);

    Stop();

    // A press on the thumb, which lies over the track, does not seek.
    Tick();
    ASSERT_EQ(Form1->Shape2->Left(), 107);
    RoutedClick(Form1, Form1->Shape2->geometry().center());
    EXPECT_EQ(Current(), Stopped());

    // The track's x = 282 is the length itself; the play that follows starts over.
    SeekAt(282);
    EXPECT_EQ(Current(), Playing());
    ASSERT_TRUE(WaitUntil([] { return ShownFrame() >= 0 && ShownFrame() < 50; }));
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() > 2; }));
    EXPECT_LT(Form1->MediaPlayer1->Position(), 50);
    Stop();
    EXPECT_TRUE(Errors().empty());
}

TEST(Controller, EndOfMediaStopsAndRewinds) { PlayToTheEndAndExpectTheRewind(Clip("clip320.avi")); }

namespace {

// A device whose reports the real engine cannot be made to give.
class ScriptedDevice : public orvo::MediaDevice {
public:
    using MediaDevice::MediaDevice;
    std::optional<int> ForcedLength, ForcedPosition;
    bool NeverAtEnd = false;

    int Length() override { return ForcedLength ? *ForcedLength : MediaDevice::Length(); }
    int Position() override {
        if (ForcedPosition) return *ForcedPosition;
        const int p = MediaDevice::Position();
        return NeverAtEnd && p >= MediaDevice::Length() ? p - 1 : p;
    }
};

// Puts the double in place of the real device for one test.
class WithScriptedDevice : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::MediaDevice::Options options;
        options.NullAudio = true;
        device = new ScriptedDevice(options, Form1);
        inPlace.emplace(device);
    }
    void TearDown() override {
        inPlace.reset();
        OpenFile(Clip("clip320.avi"));
    }
    ScriptedDevice* device = nullptr;
    std::optional<DeviceInPlace> inPlace;
};

}  // namespace

TEST_F(WithScriptedDevice, TickMovesTheThumbAndShowsTheLengthOfThatTick) {
    OpenFile(Clip("clip320.avi"));
    ASSERT_EQ(Form1->MediaLength, 100);
    device->ForcedLength = 123;   // the length the device reports now, not at the open
    const std::pair<int, int> thumb[] = {{0, 107}, {1, 109}, {50, 248}, {99, 386}, {100, 389}};
    for (const auto& [position, left] : thumb) {
        device->ForcedPosition = position;
        Tick();
        EXPECT_EQ(Form1->Shape2->Left(), left) << position;
        EXPECT_EQ(Form1->Label1->Caption(), std::to_string(position) + "/123");
    }
    // The tick that read the length itself performed stop.
    EXPECT_EQ(Current(), Stopped());
    EXPECT_TRUE(Errors().empty());
}

TEST(Controller, PressesPastTheTracksEndDoNothingOnLongMedia) {
    OpenFile(Clip("clip640-20s.avi"));
    ASSERT_EQ(Form1->MediaLength, 500);   // at least the divisor, 282
    for (int x = 283; x <= 288; ++x) {
        SeekAt(x);
        EXPECT_EQ(Current(), Stopped()) << x;
        EXPECT_EQ(Form1->MediaPlayer1->Position(), 0) << x;
        EXPECT_EQ(Form1->MediaPlayer1->Mode(), MediaMode::Stopped) << x;
    }
    // 282 is the length itself: the play that follows starts over.
    SeekAt(282);
    EXPECT_EQ(Current(), Playing());
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() > 2; }));
    EXPECT_LT(Form1->MediaPlayer1->Position(), 250);
    Stop();
    EXPECT_TRUE(Errors().empty());
}

TEST_F(WithScriptedDevice, ADeviceThatNeverReachesTheLengthKeepsPlaying) {
    device->NeverAtEnd = true;
    OpenFile(Clip("clip320.avi"));
    Play();
    SeekAt(279);   // frame 98
    ASSERT_TRUE(WaitUntil([&] { return device->MediaDevice::Position() == 100; }));
    WaitTicks(3);
    EXPECT_EQ(Current(), Playing());
    EXPECT_EQ(Form1->Label1->Caption(), "99/100");
    EXPECT_TRUE(Errors().empty());
}

TEST(Controller, FailedOpenAfterAGoodOneKeepsTheLayoutAndReportsEachCommandOnce) {
    OpenFile(Clip("clip320.avi"));
    Play();
    const Layout before = Current();
    const std::string missing = Clip("no-such-clip.avi");
    Errors().clear();
    OpenFile(missing);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].Text.find(missing), std::string::npos) << Errors()[0].Text;
    EXPECT_EQ(Form1->Caption(), "Orvo Player 0.9 - [" + missing + "]");
    EXPECT_EQ(Form2->Caption(), "Просмотр - [" + missing + "]");
    EXPECT_EQ(Form1->CurrentFileName, missing);
    EXPECT_EQ(Form1->MediaLength, 100);
    EXPECT_EQ(Form1->VideoWidth, 320);
    EXPECT_EQ(Current(), before);
    EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());

    // The tick waits quietly with no device.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(Errors().size(), 1u);

    const std::function<void()> commands[] = {
        [] { Form1->SpeedButton2->Click(); }, [] { Form1->SpeedButton3->Click(); },
        [] { Form1->SpeedButton4->Click(); }, [] { SeekAt(100); }};
    for (const auto& command : commands) {
        Errors().clear();
        command();
        ASSERT_EQ(ErrorTexts(), std::vector<std::string>{"No MCI device open."});
        EXPECT_EQ(Current(), before);
    }
    Errors().clear();
    OpenFile(Clip("clip320.avi"));
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
