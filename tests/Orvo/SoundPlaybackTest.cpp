// Playback through the windows with the sound on, going to a private sound
// server: the stream sounds only while playing, the end of a clip with a
// sound track stops and rewinds as without sound, and the picture keeps up
// with the position the tick reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "Orvo/ControllerLayout.h"
#include "Orvo/Orvo.h"
#include "support/AppHarness.h"
#include "support/SoundServer.h"

using namespace orvo::test;
using orvo::MediaMode;

namespace {

SoundServer* g_server = nullptr;
const std::string kApplication = "Orvo Player";

std::vector<SoundStream> OurStreams() { return StreamsOf(g_server->Streams(), kApplication); }

int Sounding() { return SoundingStreams(OurStreams(), kApplication); }

// At 25 frames a second one 100 ms tick is this many frames.
constexpr int kFramesPerTick = 3;
// Ticks of a whole clip (some 100) that may find the picture further behind.
constexpr int kStallsAllowed = 2;

}  // namespace

TEST(SoundPlayback, TheStreamSoundsOnlyWhilePlaying) {
    OpenFile(Clip("clip640.avi"));
    ASSERT_TRUE(Errors().empty()) << Errors().front().Text;
    struct Step {
        const char* name;
        std::function<void()> act;
        bool sounding;
    };
    const Step steps[] = {
        {"play", Play, true},
        {"pause", PauseToggle, false},
        {"resume", PauseToggle, true},
        {"stop", Stop, false},
        {"play after stop", Play, true},
        {"seek while playing", [] { SeekAt(141); }, true},
        {"stop after the seek", Stop, false},
    };
    for (const Step& step : steps) {
        step.act();
        const int want = step.sounding ? 1 : 0;
        EXPECT_TRUE(WaitUntil([&] { return Sounding() == want; }))
            << step.name << ": " << Sounding() << " of our streams sound";
        if (step.sounding) {
            // The picture moves with the sound.
            const int from = Form1->MediaPlayer1->Position();
            EXPECT_TRUE(WaitUntil([&] { return Form1->MediaPlayer1->Position() > from + 2; })) << step.name;
        } else {
            // Quiet stays quiet over the ticks that follow.
            WaitTicks(3);
            EXPECT_EQ(Sounding(), 0) << step.name;
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST(SoundPlayback, TheEndOfAClipWithSoundStopsAndRewindsAsWithout) {
    PlayToTheEndAndExpectTheRewind(Clip("clip320.avi"));
    // The sound was on, and is quiet now.
    const auto streams = OurStreams();
    ASSERT_EQ(streams.size(), 1u) << "the sound did not go to the server";
    EXPECT_EQ(streams[0].at("Corked"), "yes");
    EXPECT_EQ(streams[0].at("media.name"), "clip320.avi");
}

TEST(SoundPlayback, TheSurfaceFrameStaysWithinATickOfThePosition) {
    OpenFile(Clip("clip640.avi"));
    ASSERT_TRUE(Errors().empty()) << Errors().front().Text;
    const int length = Form1->MediaLength;
    struct Sample {
        int position, frame;
    };
    std::vector<Sample> samples;
    Play();
    ASSERT_TRUE(WaitUntil([] { return Sounding() == 1; }));
    // The ticks before the video window's first exposure find no frame.
    ASSERT_TRUE(WaitUntil([] { return ShownFrame() >= 0; }));
    // Every tick of the whole clip, to the one that performs stop.
    EXPECT_TRUE(WatchTicks(
        [&] {
            if (Form1->MediaPlayer1->Mode() != MediaMode::Playing) return false;
            const int frame = ShownFrame();
            const int position = Form1->MediaPlayer1->Position();
            if (position < length) samples.push_back({position, frame});
            return true;
        },
        60000));
    std::ostringstream all;
    int outside = 0;
    for (const Sample& s : samples) {
        const bool within = s.frame >= 0 && s.frame <= s.position && s.position - s.frame <= kFramesPerTick;
        outside += !within;
        all << (within ? " " : " *") << s.position << ":" << s.frame;
    }
    std::cout << all.str() << "\n";
    if (std::getenv("ORVO_SHOW_TICKS")) std::cout << "position:frame at each tick:" << all.str() << "\n";
    // A picture that lags the sound lags at every tick; a host busy with
    // other work may hold the render thread past one tick now and then.
    EXPECT_LE(outside, kStallsAllowed) << "position:frame at each tick, * outside a tick:" << all.str();
    // The whole clip was watched, not a moment of it.
    EXPECT_GE(samples.size(), std::size_t(length / kFramesPerTick / 2)) << all.str();
    EXPECT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Стоп"; }));
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsWithSound(argc, argv, g_server);
}
