// Cycles open, play, seek, pause, play on, full screen on and back, and stop
// over the test clips with subtitles on, in one process with the real
// windows, each step through its real handler and waited for. The resident
// set is sampled after the warm-up and at the end.
//
//   orvo_soak [--cycles=N] [--warmup=W] [--no-rss-goal] [gtest flags]
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "common/Geometry.h"
#include "support/AppHarness.h"
#include "support/ProcessMemory.h"
#include "support/SubtitleFiles.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

struct Options {
    int Cycles = 1000;
    int Warmup = 50;
    bool RssGoal = true;
    long RssGrowthLimitKb = 5 * 1024;
};
Options g_options;

// The first cue ends before the place the seek goes to, the second lasts
// past the end of every clip.
const char* kCueFile = "{0}{20}Первая\r\n{20}{1000000}Вторая|строка\r\n";
constexpr int kCueCount = 2;
constexpr int kSeekX = 71;   // a quarter of the track's 282 pixels

const char* const kClips[] = {"clip320.avi", "clip320.mpg", "clip640.avi", "video-only.avi"};

struct Step {
    const char* Name;
    std::function<void()> Act;
    std::function<bool()> Reached;
};

struct Sample {
    int Cycle;
    long RssKb;
    std::size_t Boxes;
    double Seconds;
};

QRect ScreenRect() { return QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()); }

int Position() { return Form1->MediaPlayer1->Position(); }
MediaMode Mode() { return Form1->MediaPlayer1->Mode(); }

// One cycle; false, with the failure added, at the first step that is not
// reached in time.
bool RunCycle(int cycle, const std::string& subtitles) {
    const std::string clip = Clip(kClips[cycle % std::size(kClips)]);
    int target = 0, pausedAt = 0;
    const Step steps[] = {
        {"open", [&] { OpenFile(clip); },
         [&] { return Form1->CurrentFileName == clip && Form1->MediaLength > 0 && Mode() == MediaMode::Stopped; }},
        {"load subtitles",
         [&] {
             orvo::forms::Dispatch([&] { Form5->LoadSubtitleFile(subtitles); });
             Form5->Button1->Click();
         },
         [] { return Form5->SubtitlesOn && Form5->ListBox2->Count() == kCueCount; }},
        {"play", [] { Form1->Image3->Click(); },
         [] {
             return Mode() == MediaMode::Playing && Position() >= 2 && Form6->isVisible() &&
                    !Form6->Label1->Caption().empty();
         }},
        {"seek",
         [&] {
             target = orvo::MulDiv(Form1->MediaLength, kSeekX, Form1->Shape1->Width() - Form1->Shape2->Width());
             orvo::forms::Dispatch(
                 [] { Form1->Shape1MouseDown(Form1->Shape1, orvo::forms::MouseButton::Left, 0, kSeekX, 4); });
         },
         [&] {
             return Mode() == MediaMode::Playing && Position() >= target && CueIndex == 1 &&
                    Form6->Label1->Caption() == "Вторая\nстрока";
         }},
        {"pause", [] { Form1->Image4->Click(); },
         [] { return Mode() == MediaMode::Paused && Form1->Label2->Caption() == "Пауза"; }},
        {"play on",
         [&] {
             pausedAt = Position();
             Form1->Image4->Click();
         },
         [&] { return Mode() == MediaMode::Playing && Position() > pausedAt; }},
        {"full screen", [] { Form2->N7->Click(); },
         [] { return Form1->FullScreen && Form2->geometry() == ScreenRect(); }},
        {"full screen back", [] { Form2->N7->Click(); },
         [] {
             return !Form1->FullScreen &&
                    Form2->geometry() == QRect(0, 0, Form1->VideoWidth, Form1->VideoHeight);
         }},
        {"stop", [] { Form1->Image5->Click(); },
         [] { return Mode() == MediaMode::Stopped && !Form6->isVisible() && Form1->Label2->Caption() == "Стоп"; }},
    };
    for (const Step& step : steps) {
        step.Act();
        if (!WaitUntil(step.Reached, 20000)) {
            ADD_FAILURE() << "cycle " << cycle << " (" << clip << "): step \"" << step.Name
                          << "\" not reached; position " << Position() << " of " << Form1->MediaLength
                          << ", error boxes " << Errors().size();
            return false;
        }
        if (!Errors().empty()) {
            ADD_FAILURE() << "cycle " << cycle << " (" << clip << "): error box after \"" << step.Name
                          << "\": " << Errors().front().Text;
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(Soak, CyclesWithoutGrowthCrashOrBox) {
    const std::string subtitles = WriteSubtitleFile("soak.sub", kCueFile);
    const int warmup = std::min(g_options.Warmup, g_options.Cycles);
    const int every = std::max(1, g_options.Cycles / 10);
    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    const auto sample = [&](int cycle) {
        samples.push_back({cycle, RssKb(), Errors().size(), clock.elapsed() / 1000.0});
    };
    sample(0);
    int done = 0;
    for (int cycle = 1; cycle <= g_options.Cycles; ++cycle) {
        if (!RunCycle(cycle, subtitles)) break;
        done = cycle;
        if (cycle == warmup || cycle % every == 0 || cycle == g_options.Cycles) sample(cycle);
    }
    if (samples.back().Cycle != done) sample(done);

    std::printf("\n%8s %10s %12s %10s\n", "cycle", "RSS kB", "error boxes", "seconds");
    for (const Sample& s : samples)
        std::printf("%8d %10ld %12zu %10.1f%s\n", s.Cycle, s.RssKb, s.Boxes, s.Seconds,
                    s.Cycle == warmup ? "  (warm-up)" : "");
    long atWarmup = -1;
    for (const Sample& s : samples)
        if (s.Cycle == warmup) atWarmup = s.RssKb;
    const long atEnd = samples.back().RssKb;
    std::printf("cycles %d of %d, %.1f s; RSS after warm-up %ld kB, at the end %ld kB, growth %ld kB\n\n", done,
                g_options.Cycles, clock.elapsed() / 1000.0, atWarmup, atEnd, atEnd - atWarmup);
    std::fflush(stdout);

    EXPECT_EQ(done, g_options.Cycles) << "every step of every cycle is reached";
    EXPECT_TRUE(Errors().empty());
    if (g_options.RssGoal && done == g_options.Cycles) {
        ASSERT_GE(atWarmup, 0);
        EXPECT_LT(atEnd - atWarmup, g_options.RssGrowthLimitKb) << "resident set growth after the warm-up";
    }
}

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--cycles=", 9) == 0)
            g_options.Cycles = std::max(1, std::atoi(a + 9));
        else if (std::strncmp(a, "--warmup=", 9) == 0)
            g_options.Warmup = std::max(1, std::atoi(a + 9));
        else if (std::strcmp(a, "--no-rss-goal") == 0)
            g_options.RssGoal = false;
        else
            rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    return RunTestsInApplication(static_cast<int>(rest.size()) - 1, rest.data());
}
