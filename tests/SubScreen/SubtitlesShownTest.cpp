// Subtitles turned on while a film plays or is paused are on screen at once,
// and Z and X move them 0.1 s earlier or later, in the file's frames: each
// through the X server, on the frame-coded 20 s clip (25 frames a second).
#include <gtest/gtest.h>

#include <string>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/SubtitleFiles.h"
#include "support/XDrag.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

std::string Shown() { return Form6->isVisible() ? Form6->Label1->Caption() : "(hidden)"; }

// Paused near the frame, once the picture has settled there; the frame
// where it stands.
int PausedNear(int frame) {
    orvo::forms::Dispatch([frame] { Form1->PlayFrom(nullptr, frame); });
    Form1->Image4->Click();
    EXPECT_EQ(Form1->Label2->Caption(), "Пауза");
    EXPECT_TRUE(WaitUntil([] {
        return DecodeFrameNumber(Form1->MediaPlayer1->Surface()->Frame()) == Form1->MediaPlayer1->Position();
    }));
    return Form1->MediaPlayer1->Position();
}

// The film playing, or paused, with subtitles off and their window hidden.
void FilmWithoutSubtitles(bool paused) {
    OpenFile(Clip("clip320-20s.avi"));
    Form1->Image3->Click();
    if (paused) PausedNear(150);
    Form5->SubtitlesOn = false;
    Form6->Hide();
    Form6->ShowCue("");
    ASSERT_TRUE(WaitUntil([] { return !x::Viewable(xcb_window_t(Form6->winId())); }));
}

// The subtitle window mapped by the server, with the cue the tick gives it,
// at the bottom of the picture.
void ExpectOnScreen(const std::string& text) {
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_TRUE(WaitUntil([] { return x::Viewable(xcb_window_t(Form6->winId())); }));
    EXPECT_TRUE(WaitUntil([&] { return Shown() == text; })) << Shown();
    EXPECT_TRUE(WaitUntil([] { return Form6->geometry().bottom() + 1 == Form2->Height(); }))
        << Form6->geometry().bottom() + 1 << " for " << Form2->Height();
}

// One cue over the whole clip: on screen whenever the film plays.
const char* kWholeClip = "{0}{499}Весь фильм\r\n";

void Drop(const std::string& file) {
    ASSERT_EQ(DragAndDrop({file}, Form1->mapToGlobal(QPoint(300, 40))), "copy");
}

// "OK" of the settings dialog, clicked through the server, after its file
// was chosen.
void SettingsOk(const std::string& file) {
    LoadSubtitles(file);
    auto clicked = OnModal<TForm5>([](TForm5* dialog) {
        ASSERT_TRUE(WaitActive(dialog));
        ASSERT_EQ(XClickAt(dialog->Button1->mapToGlobal(dialog->Button1->rect().center())), 0);
    });
    Form2->N16->Click();
    EXPECT_TRUE(*clicked);
}

struct TurnOn {
    const char* name;
    void (*turnOn)(const std::string& file);
};

}  // namespace

TEST(SubtitlesTurnedOn, ShowAtOnceWhilePlayingOrPaused) {
    const std::string file = WriteSubtitleFile("whole.sub", kWholeClip);
    for (const TurnOn& way : {TurnOn{"a drop", Drop}, TurnOn{"OK", SettingsOk}}) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (paused ? ", paused" : ", playing"));
            FilmWithoutSubtitles(paused);
            way.turnOn(file);
            ASSERT_TRUE(Form5->SubtitlesOn);
            ExpectOnScreen("Весь фильм");
        }
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

// Paused 5 frames before a cue's start, then 2 after its end: each press
// moves the frames the cue is shown on by the nearest whole number of frames
// to the delay, 0.1 s being 2.5 frames.
TEST(SubtitleDelay, EachPressMovesTheCuesByATenthOfASecond) {
    OpenFile(Clip("clip320-20s.avi"));
    Form1->Image3->Click();
    struct Press {
        const char* key;
        int delayFrames;
    };
    struct Case {
        int startAfterPause;  // frames from the paused one to the cue's start
        std::vector<Press> presses;
    };
    const Case cases[] = {
        // Earlier: the start comes to the paused frame.
        {5, {{"x", 3}, {"z", 0}, {"z", -3}, {"z", -5}, {"z", -8}, {"x", -5}, {"x", -3}, {"x", 0}}},
        // Later: a cue already passed is shown again, and goes again.
        {-102, {{"x", 3}, {"x", 5}, {"z", 3}, {"z", 0}}},
    };
    for (const Case& c : cases) {
        const int paused = PausedNear(150);
        const int start = paused + c.startAfterPause, end = start + 100;
        LoadSubtitles(WriteSubtitleFile("delay.sub", "{" + std::to_string(start) + "}{" + std::to_string(end) +
                                                         "}Кадры\r\n"));
        Form5->Button1->Click();
        // The tick has taken the cue as awaited, or as passed.
        Form1->Timer1->Wake();
        const int awaited = c.startAfterPause > 0 ? 0 : 1;
        EXPECT_TRUE(WaitUntil([&] { return CueIndex == awaited; })) << CueIndex;
        EXPECT_TRUE(WaitUntil([] { return Shown() == ""; })) << Shown();
        for (const Press& press : c.presses) {
            SCOPED_TRACE("paused " + std::to_string(c.startAfterPause) + " frames before the start, " + press.key +
                         " to " + std::to_string(press.delayFrames) + " frames");
            ASSERT_TRUE(XKeysIn(Form2, press.key));
            const int due = paused - press.delayFrames;
            const std::string text = due >= start && due < end ? "Кадры" : "";
            EXPECT_TRUE(WaitUntil([&] { return Shown() == text; })) << Shown();
            EXPECT_EQ(Form5->CueDelayUnits(), press.delayFrames);
        }
        Form1->Image4->Click();  // on again
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

int main(int argc, char** argv) {
    // The picture is read off the screen, where play keeps the control window in front.
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
