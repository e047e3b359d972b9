// The engine made ready before the first open, on the real engine and clips.
// A process prepares once, so ctest runs each case in a process of its own
// (--gtest_filter); the windows are made as the program makes them, with no
// sound output, before the case starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Orvo/Orvo.h"
#include "platform/media/EnginePreparation.h"
#include "platform/media/MpvLibrary.h"
#include "support/AppHarness.h"

using namespace orvo::test;
using orvo::MediaDevice;

namespace {

// The open and play of a file given on the command line, as main runs them.
void OpenAndPlayAsAtStart(const std::string& path) {
    OpenAndPlayOnceRunning(path);
    ASSERT_TRUE(WaitUntil([] { return !Errors().empty() || Form1->Label2->Caption() == "Игра"; }));
}

// The open guarantees, then playback moving on the real engine.
void ExpectOpenAtZeroThenPlaying(int width, int height) {
    MediaDevice* device = Form1->MediaPlayer1;
    ASSERT_TRUE(device->IsOpen());
    EXPECT_EQ(Form1->VideoWidth, width);
    EXPECT_EQ(Form1->VideoHeight, height);
    EXPECT_GT(Form1->MediaLength, 0);
    EXPECT_EQ(device->Mode(), orvo::MediaMode::Playing);
    EXPECT_TRUE(WaitUntil([&] { return device->Position() > 0; }));
    Form1->SpeedButton4->Click();
    EXPECT_EQ(device->Position(), 0);
}

int IndexOf(const std::vector<std::string>& names, const std::string& prefix) {
    const auto it = std::find_if(names.begin(), names.end(),
                                 [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
    return it == names.end() ? -1 : int(it - names.begin());
}

}  // namespace

TEST(EngineLoadOrder, PutsEveryDependencyBeforeWhatNeedsItAndTheEngineLast) {
    const std::string engine = orvo::EngineLibraryName();
    const std::vector<std::string> order = orvo::EnginePreparation::LoadOrder(engine);
    ASSERT_GT(order.size(), 20u);
    EXPECT_EQ(order.back(), engine);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
    // The engine's decoders need its utility library, which needs the C library.
    const int codec = IndexOf(order, "libavcodec.so."), util = IndexOf(order, "libavutil.so."),
              c = IndexOf(order, "libc.so.");
    ASSERT_GE(codec, 0);
    ASSERT_GE(util, 0);
    ASSERT_GE(c, 0);
    EXPECT_LT(util, codec);
    EXPECT_LT(c, util);
}

TEST(PreparedEngine, TheFirstOpenTakesTheCoreMadeWithItsOptions) {
    MediaDevice::PrepareEngine(TForm1::DeviceOptions, orvo::EnginePriority::Now);
    EXPECT_EQ(MediaDevice::PreparedEngine(), MediaDevice::Prepared::Waiting);
    OpenAndPlayAsAtStart(Clip("clip640.avi"));
    EXPECT_TRUE(Errors().empty()) << ErrorTexts().front();
    EXPECT_EQ(MediaDevice::PreparedEngine(), MediaDevice::Prepared::Adopted);
    ExpectOpenAtZeroThenPlaying(640, 480);
    // The next file plays on the same core.
    OpenAndPlayAsAtStart(Clip("clip320.mpg"));
    EXPECT_TRUE(Errors().empty());
    ExpectOpenAtZeroThenPlaying(320, 240);
}

TEST(PreparedEngine, ACoreMadeWithOtherOptionsIsNotUsed) {
    MediaDevice::Options other = TForm1::DeviceOptions;
    other.NullAudio = !other.NullAudio;
    MediaDevice::PrepareEngine(other, orvo::EnginePriority::Now);
    OpenAndPlayAsAtStart(Clip("clip640.avi"));
    EXPECT_TRUE(Errors().empty()) << ErrorTexts().front();
    EXPECT_EQ(MediaDevice::PreparedEngine(), MediaDevice::Prepared::Unused);
    ExpectOpenAtZeroThenPlaying(640, 480);
}

TEST(PreparedEngine, AFileThatCannotBePlayedIsStillRefusedWithOneBox) {
    MediaDevice::PrepareEngine(TForm1::DeviceOptions, orvo::EnginePriority::Now);
    OpenAndPlayAsAtStart(Clip("text.avi"));
    // The box comes from the open itself; play after it shows nothing.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors().front().Text.find("text.avi"), std::string::npos) << Errors().front().Text;
    EXPECT_EQ(MediaDevice::PreparedEngine(), MediaDevice::Prepared::Adopted);
    EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
    // The core it was refused on plays the next file.
    Errors().clear();
    OpenAndPlayAsAtStart(Clip("clip320.avi"));
    EXPECT_TRUE(Errors().empty()) << ErrorTexts().front();
    ExpectOpenAtZeroThenPlaying(320, 240);
}

TEST(PreparedEngine, AnEmptyStartPreparesAtIdleOnceShownAndTheLaterOpenTakesIt) {
    StartUpOptions options;
    options.Device = TForm1::DeviceOptions;
    PrepareEngineOnceShown(options);
    Form1->hide();
    Form1->show();  // the main window's first paint starts it
    ASSERT_TRUE(WaitUntil([] { return MediaDevice::PreparedEngine() != MediaDevice::Prepared::None; }));
    // Idle priority gets little of a busy machine: a generous wait.
    ASSERT_TRUE(WaitUntil([] { return MediaDevice::PreparedEngineReady(); }, 300000));
    EXPECT_TRUE(MediaDevice::PreparedEngineLoadedAtIdle());
    OpenAndPlayAsAtStart(Clip("clip640.avi"));
    EXPECT_TRUE(Errors().empty()) << ErrorTexts().front();
    EXPECT_EQ(MediaDevice::PreparedEngine(), MediaDevice::Prepared::Adopted);
    ExpectOpenAtZeroThenPlaying(640, 480);
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
