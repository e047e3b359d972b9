// Interlaced MPEG-2 as television and discs have it, read off the screen: the
// picture deinterlaced as FFmpeg's own deinterlacer makes that frame, the
// comb back with D and gone again with D, the frames of an interlaced
// frame-coded clip where seeks and steps put them, and progressive pictures
// as they were.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include <string>

#include "Display/Display.h"
#include "Orvo/ControllerLayout.h"
#include "Orvo/Orvo.h"
#include "support/AppHarness.h"
#include "support/CombRatio.h"
#include "support/SurfacePicture.h"
#include "support/XKeys.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

orvo::MediaDevice* Device() { return Form1->MediaPlayer1; }

QImage OnScreen() { return ScreenOverSurface(Device()->Surface()); }

void Press(const char* keys) { ASSERT_TRUE(XKeysIn(Form2, keys)) << keys; }

// Played, then paused on the frame, the screen showing it.
void PausedOn(const std::string& clip, int frame) {
    OpenFile(Clip(clip));
    Play();
    ASSERT_TRUE(WaitExposed(Form2));
    ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
    Press("space");
    ASSERT_TRUE(WaitUntil([] { return Device()->Mode() == orvo::MediaMode::Paused; }));
    orvo::forms::Dispatch([&] { Device()->SeekPaused(frame); });
    ASSERT_EQ(Device()->Position(), frame);
}

// The screen's picture once it has stayed the same a while (the word over
// it gone, the frame drawn), and its comb.
QImage Settled(const std::function<bool(const QImage&)>& wanted) {
    QImage now, before;
    int same = 0;
    const bool settled = WaitUntil([&] {
        before = now;
        now = OnScreen();
        same = now == before ? same + 1 : 0;
        return same >= 5 && wanted(now);
    });
    if (!settled) now.save(x::ShotName("interlaced-unsettled"));
    EXPECT_TRUE(settled) << "the screen reads " << DecodeFrameNumber(now) << " and combs at " << CombRatio(now);
    return now;
}

// The bars clips show this frame, with no word over their bars: they are
// one shade from top to bottom over their two thirds of the picture (near
// enough: the deinterlacer's rows may differ by a step or two, and blend
// into the pattern below in the last few rows).
bool ShowsBarsOf(const QImage& shown, int frame) {
    if (DecodeFrameNumber(shown) != frame) return false;
    const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    const uchar* middle = grey.constScanLine(grey.height() / 2);
    for (int y = 0; y < grey.height() * 5 / 8; ++y)
        if (!std::equal(middle, middle + grey.width(), grey.constScanLine(y),
                        [](uchar a, uchar b) { return std::abs(a - b) <= 16; }))
            return false;
    return true;
}

// The filter's frame as ffmpeg makes it, outside the program, within this
// of the screen's; the woven frame combs far more.
constexpr double kSameComb = 0.05;

// The build's frame 62 of interlaced.mpg through bwdif, and woven.
double ReferenceComb(const char* kind) {
    const QImage reference(QString::fromStdString(Clip(std::string("interlaced-62-") + kind + ".png")));
    EXPECT_FALSE(reference.isNull()) << kind;
    return CombRatio(reference);
}

class Interlaced : public ::testing::Test {
protected:
    void TearDown() override {
        // As each run starts, whatever a test left.
        Device()->SetDeinterlaced(true);
        Stop();
    }
};

}  // namespace

TEST_F(Interlaced, ThePictureCombsAsTheDeinterlacersFrameAndDTogglesTheComb) {
    const double filtered = ReferenceComb("bwdif"), woven = ReferenceComb("woven");
    ASSERT_GT(woven, 2 * filtered) << "the clip's moving pattern does not comb";
    PausedOn("interlaced.mpg", 62);
    const auto near = [](double comb) { return [comb](const QImage& shown) { return std::abs(CombRatio(shown) - comb) <= kSameComb; }; };

    const QImage deinterlaced = Settled(near(filtered));
    EXPECT_NEAR(CombRatio(deinterlaced), filtered, kSameComb);
    deinterlaced.save(x::ShotName("interlaced-deinterlaced"));

    Press("d");
    EXPECT_FALSE(Device()->Deinterlaced());
    const QImage combed = Settled(near(woven));
    EXPECT_NEAR(CombRatio(combed), woven, kSameComb);
    combed.save(x::ShotName("interlaced-woven"));

    Press("d");
    EXPECT_TRUE(Device()->Deinterlaced());
    EXPECT_NEAR(CombRatio(Settled(near(filtered))), filtered, kSameComb);
    EXPECT_EQ(Device()->Position(), 62);
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// The bars read the frame; the moving pattern under them, the lowest third,
// combs at 1.7 woven and 0.6 deinterlaced.
TEST_F(Interlaced, SeeksAndStepsLandOnTheFilesFramesDeinterlaced) {
    PausedOn("interlaced-bars.mpg", 40);
    EXPECT_EQ(Device()->Length(), 100);
    const auto band = [](const QImage& shown) {
        return CombRatio(shown, QRect(0, shown.height() * 2 / 3, shown.width(), shown.height() / 3));
    };
    struct Step {
        const char* key;
        int frame;
    };
    // Right and Left are 5 s, longer than the clip: its last frame and its first.
    const Step steps[] = {{"period", 41}, {"period", 42}, {"comma", 41}, {"comma", 40},
                          {"Right", 99},  {"comma", 98},  {"Left", 0},   {"period", 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key) + " to " + std::to_string(step.frame));
        Press(step.key);
        const QImage shown = Settled([&](const QImage& s) { return ShowsBarsOf(s, step.frame); });
        EXPECT_EQ(DecodeFrameNumber(shown), step.frame);
        EXPECT_EQ(Device()->Position(), step.frame);
        EXPECT_EQ(Form1->Label1->Caption(), std::to_string(step.frame) + "/100");
        EXPECT_LT(band(shown), 1.0) << "woven";
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// A progressive frame passes the deinterlacer untouched: each frame on the
// screen, pixel for pixel, as with the deinterlacer off. The clip is the
// interlaced one's pictures, whole: one the deinterlacer touched would
// change in the moving pattern.
TEST_F(Interlaced, ProgressiveFramesShowAsWithoutTheDeinterlacer) {
    PausedOn("progressive-bars.mpg", 30);
    for (int frame = 30; frame < 36; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 30) Press("period");
        const QImage on = Settled([frame](const QImage& s) { return ShowsBarsOf(s, frame); });
        // D shows its word over the frame, and once it has gone the screen
        // is the frame again, through the other chain.
        for (const bool deinterlaced : {false, true}) {
            Press("d");
            ASSERT_EQ(Device()->Deinterlaced(), deinterlaced);
            EXPECT_TRUE(WaitUntil([&] { return OnScreen() != on; })) << "no word";
            QImage now;
            EXPECT_TRUE(WaitUntil([&] { return (now = OnScreen()) == on; }))
                << (deinterlaced ? "on" : "off") << ", the deinterlacer shows another frame; it reads "
                << DecodeFrameNumber(now);
        }
        EXPECT_EQ(Device()->Position(), frame);
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
