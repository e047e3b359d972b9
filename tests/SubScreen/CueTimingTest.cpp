// The subtitle window in step with playback on the real clip: the cue step,
// the re-synchronisation after seeks, placement, bad cues.
#include <cmath>
#include <gtest/gtest.h>

#include <QScreen>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/Screen.h"
#include "support/SubtitleFiles.h"

using namespace orvo::test;

namespace {

struct Interval {
    int Start, End;
    std::string Text;
};

// Frames of clip320.avi (100 frames at 25 per second), as the file names them.
const Interval kCues[] = {{10, 20, "Первая"}, {30, 45, "Вторая\nстрока"}, {60, 70, "Третья"}};
const char* kCueFile = "{10}{20}Первая\r\n{30}{45}Вторая|строка\r\n{60}{70}Третья\r\n";

std::string TextAt(int frame) {
    for (const auto& c : kCues)
        if (frame >= c.Start && frame < c.End) return c.Text;
    return "";
}

void TurnOnSubtitles(const std::string& file) {
    LoadSubtitles(file);
    Form5->Button1->Click();
    ASSERT_TRUE(Form5->SubtitlesOn);
}

void SeekToFrame(int frame) {
    // The track's x for the frame: the seek truncates 100 * x / 282.
    const int x = (frame * 282 + 99) / 100;
    ASSERT_EQ(100 * x / 282, frame);
    orvo::forms::Dispatch([x] { Form1->Shape1MouseDown(Form1->Shape1, orvo::forms::MouseButton::Left, 0, x, 4); });
}

struct TickRecord {
    int Position, Frame, CueIndex;
    std::string Caption;
    QRect Window;
};

// Records what every real tick left on screen, until done says so.
std::vector<TickRecord> RecordTicks(const std::function<bool(const std::vector<TickRecord>&)>& done) {
    const TickKeptRunning running;
    std::vector<TickRecord> ticks;
    const auto tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](QObject* s) {
        tick(s);
        // The position the tick itself read, as its readout shows it: the
        // device's moves on while a film plays.
        const std::string readout = Form1->Label1->Caption();
        ticks.push_back({std::stoi(readout.substr(0, readout.find('/'))),
                         DecodeFrameNumber(Form1->MediaPlayer1->Surface()->Frame()), CueIndex,
                         Form6->Label1->Caption(), Form6->geometry()});
    };
    EXPECT_TRUE(WaitUntil([&] { return done(ticks); }, 30000));
    Form1->Timer1->OnTimer = tick;
    return ticks;
}

void ExpectPlacedAtTheBottomCentre(const QRect& window) {
    EXPECT_EQ(window.bottom() + 1, Form2->Height());
    EXPECT_EQ(window.left(), (Form2->Width() - window.width()) / 2);
}

}  // namespace

// Runs first: the subtitle window as created.
TEST(CueTiming, WithNoCuesTheWindowKeepsItsDesignText) {
    OpenFile(Clip("clip320.avi"));
    Form5->SubtitlesOn = true;
    for (int i = 0; i < 3; ++i) orvo::forms::Dispatch([] { Form1->Timer1Timer(Form1->Timer1); });
    Form1->Label2->Click();
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_EQ(Form6->Label1->Caption(), "Label1");
    EXPECT_EQ(Form6->geometry(), QRect(217, 106, 401, 95));
    Form6->Hide();
    Form5->SubtitlesOn = false;
    EXPECT_TRUE(Errors().empty());
}

TEST(CueTiming, CuesAppearAndClearWithTheFrameOnScreen) {
    OpenFile(Clip("clip320.avi"));
    TurnOnSubtitles(WriteSubtitleFile("timing.sub", kCueFile));
    Form1->Image3->Click();
    ASSERT_TRUE(Form6->isVisible());
    const auto ticks = RecordTicks([](const auto& t) { return !t.empty() && t.back().Position >= 80; });
    std::set<std::string> shown;
    // The first ticks may come while the video window is just mapped and its
    // first exposure not yet answered; from the first whole frame on, every
    // tick must find one.
    std::size_t first = 1;
    while (first < ticks.size() && ticks[first].Frame < 0) ++first;
    ASSERT_LT(first, ticks.size()) << "no tick found a whole frame on the surface";
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const TickRecord& t = ticks[i];
        const std::string at = "tick " + std::to_string(i) + " at frame " + std::to_string(t.Position);
        // Cues lie far apart, so the text of a tick is the cue its position falls in.
        EXPECT_EQ(t.Caption, TextAt(t.Position)) << at;
        // Every tick finds a whole frame of the clip on the surface, and the
        // picture only moves on. How far it trails the position depends on
        // the machine's load; the exact match is checked paused, below.
        if (i >= first) {
            EXPECT_GE(t.Frame, 0) << at;
            EXPECT_GE(t.Frame, ticks[i - 1].Frame) << at;
        }
        ExpectPlacedAtTheBottomCentre(t.Window);
        shown.insert(t.Caption);
    }
    EXPECT_EQ(shown, (std::set<std::string>{"", "Первая", "Вторая\nстрока", "Третья"}));
    // Between cues: one blank's width, one line's height.
    const TickRecord& last = ticks.back();
    EXPECT_EQ(last.Caption, "");
    EXPECT_EQ(last.Window.size(), Form6->Label1->TextExtent());
    EXPECT_EQ(last.CueIndex, 3);

    // Paused inside a cue: once the picture has settled on the paused
    // position, the tick shows exactly that frame's cue.
    SeekToFrame(15);
    Form1->Image4->Click();
    ASSERT_EQ(Form1->Label2->Caption(), "Пауза");
    ASSERT_TRUE(WaitUntil([] {
        return DecodeFrameNumber(Form1->MediaPlayer1->Surface()->Frame()) == Form1->MediaPlayer1->Position();
    }));
    const auto paused = RecordTicks([](const auto& t) { return t.size() >= 2; });
    const TickRecord& settled = paused.back();
    EXPECT_EQ(settled.Frame, settled.Position);
    EXPECT_EQ(settled.Caption, TextAt(settled.Position)) << "at frame " << settled.Position;
    EXPECT_GE(settled.Position, 15);
    ExpectPlacedAtTheBottomCentre(settled.Window);

    // Cancel while shown leaves the window up with its last text.
    Form5->Button4->Click();
    EXPECT_TRUE(Form6->isVisible());
    Form1->SpeedButton4->Click();
    EXPECT_FALSE(Form6->isVisible());
    EXPECT_TRUE(Errors().empty());
}

TEST(CueTiming, SeeksResynchroniseTheCueIndex) {
    OpenFile(Clip("clip320.avi"));
    TurnOnSubtitles(WriteSubtitleFile("seek.sub", kCueFile));
    Form1->Image3->Click();
    Form1->Image4->Click();   // paused: the ticks stay near the place sought

    SeekToFrame(35);          // inside the second cue
    EXPECT_EQ(CueIndex, 1);
    Form1->Image4->Click();
    auto ticks = RecordTicks([](const auto& t) { return t.size() >= 2; });
    EXPECT_EQ(ticks.back().Caption, "Вторая\nстрока");

    SeekToFrame(5);           // before the first cue's end
    EXPECT_EQ(CueIndex, 0);
    SeekToFrame(50);          // between cues: the third is awaited
    EXPECT_EQ(CueIndex, 2);
    Form1->Image4->Click();
    ticks = RecordTicks([](const auto& t) { return t.size() >= 2; });
    EXPECT_EQ(ticks.back().Caption, "");

    SeekToFrame(90);          // past every cue: play's 0 stands, then the step walks on
    EXPECT_EQ(CueIndex, 0);
    Form1->Image4->Click();
    ticks = RecordTicks([](const auto& t) { return !t.empty() && t.back().CueIndex == 3; });
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_LE(ticks[i].CueIndex - ticks[i - 1].CueIndex, 1);
        EXPECT_EQ(ticks[i].Caption, "");
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

TEST(CueTiming, PlacementFollowsTheVideoWindowOnlyWhenAutomatic) {
    OpenFile(Clip("clip320-20s.avi"));
    TurnOnSubtitles(WriteSubtitleFile("place.sub", "{0}{1000}Всё время\r\n"));
    Form1->Image3->Click();
    auto ticks = RecordTicks([](const auto& t) { return t.size() >= 2; });
    ExpectPlacedAtTheBottomCentre(ticks.back().Window);

    // Full screen, F11 pressed with the focus in the video window: the
    // bottom edge of the screen, where the screen shows the subtitles in
    // front of the picture.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(XDo({"windowfocus", "--sync", QString::number(Form2->winId())}), 0);
    ASSERT_EQ(XDo({"key", "F11"}), 0);
    ASSERT_TRUE(WaitUntil([] { return Form1->FullScreen; }));
    ticks = RecordTicks([](const auto& t) { return t.size() >= 2; });
    EXPECT_EQ(Form2->Height(), screen.height());
    ExpectPlacedAtTheBottomCentre(ticks.back().Window);
    EXPECT_TRUE(WaitScreenShowsWindow(Form6));
    const QRect shown = x::ClientRect(static_cast<xcb_window_t>(Form6->winId()));
    EXPECT_EQ(shown.bottom() + 1, screen.height());
    EXPECT_EQ(shown.left(), (screen.width() - shown.width()) / 2);
    Form2->N7->Click();

    // A window moved by hand is put back by the next tick while automatic...
    Form6->move(10, 500);
    ticks = RecordTicks([](const auto& t) { return t.size() >= 2; });
    ExpectPlacedAtTheBottomCentre(ticks.back().Window);
    // ...and stays where it was put when not.
    Form5->CheckBox1->SetChecked(false);
    Form6->move(10, 500);
    ticks = RecordTicks([](const auto& t) { return t.size() >= 3; });
    EXPECT_EQ(ticks.back().Window.topLeft(), QPoint(10, 500));
    Form5->CheckBox1->SetChecked(true);
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

TEST(CueTiming, ALineFileWithoutNumbersIsReportedOnceAndPassedOver) {
    OpenFile(Clip("clip320.avi"));
    // Numbered blocks whose ranges do not parse: no known format, one cue a line.
    TurnOnSubtitles(WriteSubtitleFile("blocks.txt",
                                      "1\r\n00:00:01 -> 00:00:02\r\nHello\r\n\r\n"
                                      "2\r\n00:00:03 -> 00:00:04\r\nWorld\r\n"));
    ASSERT_EQ(Form5->ListBox2->Count(), 7);
    Form1->Image3->Click();
    Form1->Image4->Click();
    const auto ticks = RecordTicks([](const auto& t) { return !t.empty() && t.back().CueIndex == 7; });
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"'' is not a valid integer value."});
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_LE(ticks[i].CueIndex - ticks[i - 1].CueIndex, 1);

    // A new play reports the next bad cue again, once.
    Errors().clear();
    Form1->Image4->Click();
    Form1->SpeedButton4->Click();
    Form1->Image3->Click();
    RecordTicks([](const auto& t) { return !t.empty() && t.back().CueIndex == 7; });
    EXPECT_EQ(Errors().size(), 1u);
    Form1->SpeedButton4->Click();
}

TEST(CueTiming, ASubRipFileGivesItsCuesAndNoBox) {
    OpenFile(Clip("clip320.avi"));
    TurnOnSubtitles(WriteSubtitleFile("blocks.srt",
                                      "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n"
                                      "2\r\n00:00:03,000 --> 00:00:04,000\r\nWorld\r\n"));
    const double rate = Form1->MediaPlayer1->UnitsPerSecond();
    ASSERT_EQ(Form5->ListBox2->Count(), 2);
    EXPECT_EQ(Form5->ListBox2->Items(0), std::to_string(static_cast<int>(std::ceil(rate - 1e-9))));
    EXPECT_EQ(Form5->ListBox4->Items(1), "World");
    Form1->Image3->Click();
    RecordTicks([](const auto& t) { return !t.empty() && t.back().CueIndex == 2; });
    EXPECT_TRUE(Errors().empty());
    Form1->SpeedButton4->Click();
}

// The recorder of the harness is swapped for one that, like a real box,
// runs the loop while it is up, so ticks go on under it.
TEST(CueTiming, BadNumbersInTheStoreNeverStackErrorBoxes) {
    const std::string huge(4000, '9');
    std::string manyBad;
    for (int i = 0; i < 40; ++i) manyBad += "{x" + std::to_string(i) + "}{}\r\n";
    const std::pair<const char*, std::string> stores[] = {
        {"empty numbers", "{}{10}a\r\n{}{}b\r\n{5}{}c\r\n"},
        {"letters", "{abc}{10}a\r\n{5}{x}b\r\n{1a}{2}c\r\n"},
        {"overflow", "{2147483648}{1}a\r\n{-2147483649}{1}b\r\n{0}{99999999999999999999}c\r\n"},
        {"huge", "{" + huge + "}{1}a\r\n{1}{" + huge + "}b\r\n"},
        {"no fields", "просто текст\r\n\r\n}{\r\n"},
        {"bad between good", "{0}{5}Хорошо\r\n{x}{10}a\r\n{12}{14}Тоже\r\n{}{}b\r\n{20}{22}Ещё\r\n"},
        {"many bad", manyBad},
    };
    int ticks = 0;
    const auto tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](QObject* s) {
        ++ticks;
        tick(s);
    };
    int mostUp = 0;
    orvo::forms::SetErrorDisplayForTesting([&](const std::string& caption, const std::string& text) {
        mostUp = std::max(mostUp, orvo::forms::ErrorBoxesUp());
        Errors().push_back({caption, text});
        const int at = ticks;
        WaitUntil([&] { return ticks >= at + 5; });
    });
    for (const auto& [name, bytes] : stores) {
        Errors().clear();
        mostUp = 0;
        OpenFile(Clip("clip320.avi"));
        TurnOnSubtitles(WriteSubtitleFile("bad.sub", bytes));
        Form1->Image3->Click();
        // Every cue is passed, the bad ones one a tick once reported.
        EXPECT_TRUE(WaitUntil([] { return CueIndex >= Form5->ListBox2->Count(); })) << name;
        Form1->SpeedButton4->Click();
        EXPECT_EQ(mostUp, 1) << name;
        EXPECT_EQ(Errors().size(), 1u) << name << ": reported once a play";
        if (!Errors().empty()) {
            EXPECT_NE(Errors().front().Text.find("is not a valid integer value."), std::string::npos) << name;
        }
    }
    Form1->Timer1->OnTimer = tick;
    orvo::forms::SetErrorDisplayForTesting([](const std::string& caption, const std::string& text) {
        Errors().push_back({caption, text});
    });
    Errors().clear();
}

TEST(CueTiming, Cp1251AndUtf8FilesShowTheSameText) {
    OpenFile(Clip("clip320.avi"));
    struct File {
        const char* name;
        std::string text;   // the cue's bytes, as the file holds them
    };
    const File files[] = {
        {"utf8.sub", "Привет, мир"},
        {"cp1251.sub", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
    };
    std::vector<QImage> looks;
    for (const auto& [name, text] : files) {
        TurnOnSubtitles(WriteSubtitleFile(name, "{0}{1000}" + text + "\r\n"));
        Form1->Image3->Click();
        Form1->Image4->Click();
        const auto ticks = RecordTicks([](const auto& t) { return t.size() >= 2; });
        // The cue is on: the label holds the file's bytes as they are, and
        // the drawing reads both code pages alike.
        EXPECT_EQ(ticks.back().Caption, text) << name;
        EXPECT_EQ(Form6->Label1->Caption(), text) << name;
        ASSERT_TRUE(WaitExposed(Form6));
        looks.push_back(Form6->grab().toImage());
        Form1->SpeedButton4->Click();
    }
    EXPECT_EQ(looks[0].size(), looks[1].size());
    EXPECT_EQ(looks[0], looks[1]);
    EXPECT_GT(looks[0].width(), 40);
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
