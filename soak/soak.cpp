// Cycles open, play, seek, pause, play on, full screen on and back, and stop
// over the test clips with subtitles on, in one process with the real
// windows, each step through its real handler and waited for. The resident
// set is sampled after the warm-up and at the end.
//
// With --sound the device plays its sound to the server PULSE_SERVER names:
// the first play must sound there, and at every sample the server must list
// the one stream of the file open, no more.
//
//   orvo_soak [--cycles=N] [--warmup=W] [--no-rss-goal] [--sound] [gtest flags]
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
#include "support/SoundServer.h"
#include "support/SubtitleFiles.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

struct Options {
    int Cycles = 1000;
    int Warmup = 50;
    bool RssGoal = true;
    bool Sound = false;
    long RssGrowthLimitKb = 5 * 1024;
};
Options g_options;

// The first cue ends before the place the seek goes to, the second lasts
// past the end of every clip.
const char* kCueFile = "{0}{20}Первая\r\n{20}{1000000}Вторая|строка\r\n";
constexpr int kCueCount = 2;
constexpr int kSeekX = 71;   // a quarter of the track's 282 pixels

struct SoakClip {
    const char* Name;
    bool HasSound;
};
const SoakClip kClips[] = {
    {"clip320.avi", true}, {"clip320.mpg", true}, {"clip640.avi", true}, {"video-only.avi", false}};
const SoakClip& ClipOf(int cycle) { return kClips[cycle % std::size(kClips)]; }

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
    int Streams;   // ours on the sound server; -1 without sound
};

QRect ScreenRect() { return QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()); }

const std::string kApplication = "Orvo Player";

std::vector<SoundStream> OurStreams() {
    return StreamsOf(SinkInputsAt(QString::fromLocal8Bit(qgetenv("PULSE_SERVER"))), kApplication);
}

int Position() { return Form1->MediaPlayer1->Position(); }
MediaMode Mode() { return Form1->MediaPlayer1->Mode(); }

// One cycle; false, with the failure added, at the first step that is not
// reached in time.
bool RunCycle(int cycle, const std::string& subtitles) {
    const std::string clip = Clip(ClipOf(cycle).Name);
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
        const bool firstPlay = g_options.Sound && cycle == 1 && std::strcmp(step.Name, "play") == 0;
        if (firstPlay && !WaitUntil([] { return SoundingStreams(OurStreams(), kApplication) == 1; }, 20000)) {
            ADD_FAILURE() << "the first play did not sound on the server " << qgetenv("PULSE_SERVER").constData();
            return false;
        }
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
        const int streams = g_options.Sound ? int(OurStreams().size()) : -1;
        samples.push_back({cycle, RssKb(), Errors().size(), clock.elapsed() / 1000.0, streams});
    };
    sample(0);
    int done = 0;
    for (int cycle = 1; cycle <= g_options.Cycles; ++cycle) {
        if (!RunCycle(cycle, subtitles)) break;
        done = cycle;
        if (cycle == warmup || cycle % every == 0 || cycle == g_options.Cycles) sample(cycle);
    }
    if (samples.back().Cycle != done) sample(done);

    std::printf("\n%8s %10s %12s %10s%s\n", "cycle", "RSS kB", "error boxes", "seconds",
                g_options.Sound ? "  streams" : "");
    for (const Sample& s : samples) {
        std::printf("%8d %10ld %12zu %10.1f", s.Cycle, s.RssKb, s.Boxes, s.Seconds);
        if (g_options.Sound) std::printf(" %8d", s.Streams);
        std::printf("%s\n", s.Cycle == warmup ? "  (warm-up)" : "");
    }
    long atWarmup = -1;
    for (const Sample& s : samples)
        if (s.Cycle == warmup) atWarmup = s.RssKb;
    const long atEnd = samples.back().RssKb;
    std::printf("cycles %d of %d, %.1f s; RSS after warm-up %ld kB, at the end %ld kB, growth %ld kB\n\n", done,
                g_options.Cycles, clock.elapsed() / 1000.0, atWarmup, atEnd, atEnd - atWarmup);
    std::fflush(stdout);

    EXPECT_EQ(done, g_options.Cycles) << "every step of every cycle is reached";
    EXPECT_TRUE(Errors().empty());
    // The stream of the file open, if it has sound, and none left over from
    // the files before.
    if (g_options.Sound) {
        for (const Sample& s : samples)
            EXPECT_EQ(s.Streams, s.Cycle > 0 && ClipOf(s.Cycle).HasSound ? 1 : 0)
                << "our streams on the server after cycle " << s.Cycle;
    }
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
        else if (std::strcmp(a, "--sound") == 0)
            g_options.Sound = true;
        else
            rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    if (g_options.Sound && qgetenv("PULSE_SERVER").isEmpty()) {
        std::fprintf(stderr, "orvo_soak: --sound needs PULSE_SERVER (scripts/with-pulse.sh)\n");
        return 2;
    }
    return RunTestsInApplication(static_cast<int>(rest.size()) - 1, rest.data(), {.NullAudio = !g_options.Sound});
}
