// The tick rests while nothing it shows can change, and wakes for whatever
// can: the screen then shows what the tick that never rests shows. Every
// action goes through the X server; the reference is the same tick kept
// running (TickRests off) over the state the rest left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include <optional>
#include <string>

#include "Display/Display.h"
#include "Orvo/CueTiming.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "common/Decimal.h"
#include "platform/forms/Menu.h"
#include "support/AppHarness.h"
#include "support/CommandMenu.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/SubtitleFiles.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

QPoint CentreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// What the user sees of the tick: the control window as the screen shows it
// (readout, thumb, status, pictures) and the subtitle window's text and place.
struct Seen {
    QImage control;
    bool subtitles = false;
    std::string cue;
    QRect subtitleWindow;
    int cueIndex = 0;
    bool operator==(const Seen&) const = default;
};

Seen Now() {
    QCoreApplication::processEvents();
    return {ScreenArea(Form1->geometry()), Form6->isVisible(), Form6->Label1->Caption(), Form6->geometry(), CueIndex};
}

// The tick comes to rest, and the ticks that never rest show nothing else.
void ExpectRestShowsWhatTheRunningTickShows(const char* state) {
    ASSERT_TRUE(WaitUntil([] { return Form1->Timer1->Resting(); })) << state << ": the tick never rests";
    EXPECT_TRUE(Form1->Timer1->Enabled()) << state;
    const Seen resting = Now();
    WaitTicks(5);
    const Seen running = Now();
    EXPECT_TRUE(resting == running) << state << ": the running tick shows "
                                    << (resting.control == running.control ? "" : "another control window, ")
                                    << "the cue \"" << running.cue << "\" (index " << running.cueIndex
                                    << ") where the rest left \"" << resting.cue << "\" (index " << resting.cueIndex
                                    << ")";
    EXPECT_EQ(Form1->Label1->Caption(), orvo::IntToStr(Form1->MediaPlayer1->Position()) + "/" +
                                            orvo::IntToStr(Form1->MediaPlayer1->Length()))
        << state;
    ASSERT_TRUE(WaitUntil([] { return Form1->Timer1->Resting(); })) << state << ": no rest after the reference";
}

bool ClickPicture(QWidget* picture) {
    return WaitUntil([picture] { return picture->isVisible(); }) && XClickSeen(CentreOf(picture));
}

// The video window opens at the top-left corner, over the control window's
// place: moved aside, the pictures take the clicks meant for them.
void ControlWindowBesideThePicture() {
    Form1->move(500, 400);
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(QPoint(500, 400), Form1->size())); }));
}

// A cue every 10 frames, 5 frames long: a paused film has many behind it.
void LoadCues() {
    std::string cues;
    for (int f = 0; f < 500; f += 10)
        cues += "{" + std::to_string(f) + "}{" + std::to_string(f + 5) + "}Реплика " + std::to_string(f) + "\r\n";
    Form5->LoadSubtitleFile(WriteSubtitleFile("resting.sub", cues));
    Form5->Button1Click(nullptr);   // accepted: subtitles on
    ASSERT_TRUE(Form5->SubtitlesOn);
}

}  // namespace

// Paused, stopped and at the end, with subtitles on: each state reached as
// the user reaches it.
TEST(RestingTick, RestsWhenStillAndShowsWhatTheRunningTickShows) {
    ControlWindowBesideThePicture();
    LoadCues();
    OpenFile(Clip("clip320-20s.avi"));
    ExpectRestShowsWhatTheRunningTickShows("opened");

    ASSERT_TRUE(ClickPicture(Form1->Image3));
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() > 30; }));
    EXPECT_FALSE(Form1->Timer1->Resting()) << "the tick rests while the film plays";
    ASSERT_TRUE(ClickPicture(Form1->Image4));
    ASSERT_EQ(Form1->Label2->Caption(), "Пауза");
    ExpectRestShowsWhatTheRunningTickShows("paused");

    // Resumed, the readout runs on from where it stood.
    const int paused = Form1->MediaPlayer1->Position();
    ASSERT_TRUE(ClickPicture(Form1->Image4));
    ASSERT_TRUE(WaitUntil([paused] { return Form1->Label1->Caption().starts_with(orvo::IntToStr(paused + 5)); }));
    ASSERT_TRUE(ClickPicture(Form1->Image5));
    ASSERT_EQ(Form1->Label2->Caption(), "Стоп");
    ExpectRestShowsWhatTheRunningTickShows("stopped after play");

    // The end: a press near the track's end plays the last frames, and the
    // tick that reads the length stops and rewinds.
    OpenFile(Clip("clip320.avi"));
    ASSERT_EQ(Form1->MediaLength, 100);
    ASSERT_TRUE(XClickSeen(Form1->Shape1->mapToGlobal(QPoint(275, 4))));
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Стоп"; }));
    ExpectRestShowsWhatTheRunningTickShows("stopped at the end");
    EXPECT_EQ(Form1->Label1->Caption(), "0/100");
    EXPECT_EQ(Form1->Shape2->Left(), 107);
    EXPECT_FALSE(Form6->isVisible());
    EXPECT_TRUE(Errors().empty());
}

// While the tick rests, what can change what it shows wakes it: subtitles
// turned on from the menu (the cue step then walks the cues behind the
// position, one a tick), and the subtitle window dragged off its automatic
// place.
TEST(RestingTick, WakesForWhatCanChangeWhatItShows) {
    ControlWindowBesideThePicture();
    LoadCues();
    orvo::forms::Dispatch([] { Form2->N18Click(nullptr); });   // subtitles off, window shown
    Form6->Hide();
    ASSERT_FALSE(Form5->SubtitlesOn);
    OpenFile(Clip("clip320-20s.avi"));
    ASSERT_TRUE(ClickPicture(Form1->Image3));
    ASSERT_TRUE(WaitUntil([] { return Form1->MediaPlayer1->Position() > 60; }));
    ASSERT_TRUE(ClickPicture(Form1->Image4));
    ASSERT_TRUE(WaitUntil([] { return Form1->Timer1->Resting(); }));
    const int position = Form1->MediaPlayer1->Position();
    const int before = CueIndex;

    ChooseFromMenu(Form2->N15, Form2->N18);
    ASSERT_TRUE(Form5->SubtitlesOn);
    // The first cue not yet over, as the walk reaches it.
    const int awaited = *ResyncCueIndex(position + 1);
    ASSERT_GT(awaited - before, 2) << "the walk is to take several ticks";
    EXPECT_TRUE(WaitUntil([awaited] { return CueIndex == awaited; }))
        << "the cue index stands at " << CueIndex << ", not " << awaited;
    ExpectRestShowsWhatTheRunningTickShows("subtitles turned on while paused");
    const std::string shown = position % 10 < 5 ? "Реплика " + std::to_string(position / 10 * 10) : "";
    EXPECT_EQ(Form6->Label1->Caption(), shown);

    // Dragged away, the window goes back over the bottom of the picture.
    ASSERT_TRUE(Form5->CheckBox1->Checked());
    const QRect placed = Form6->geometry();
    ASSERT_TRUE(XPressDragSeen(Form6->mapToGlobal(QPoint(2, 2)), {-60, -50}));
    EXPECT_TRUE(WaitUntil([placed] { return x::Settled(Form6, placed); })) << "the window stays where it was dropped";
    ExpectRestShowsWhatTheRunningTickShows("subtitle window dragged while paused");

    // The video window moved from outside the program, as a window manager
    // moves it: the subtitle window follows, as the running tick keeps it
    // over the bottom of the picture.
    const QPoint below = Form6->pos() - Form2->pos();
    const QPoint to = Form2->pos() + QPoint(40, 30);
    ASSERT_EQ(XDo({"windowmove", QString::number(Form2->winId()), QString::number(to.x()), QString::number(to.y())}),
              0);
    ASSERT_TRUE(WaitUntil([to] { return Form2->pos() == to; })) << "the video window was not moved";
    EXPECT_TRUE(WaitUntil([&] { return Form6->pos() == to + below; }))
        << "the subtitle window stays at " << Form6->x() << "," << Form6->y();
    ExpectRestShowsWhatTheRunningTickShows("video window moved while paused");
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
