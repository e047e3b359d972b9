// SubRip, ASS and WebVTT files written by ffmpeg from a MicroDVD file show
// each cue in the subtitle window pixel for pixel as the MicroDVD file does,
// paused inside each cue and between them, through seeks on and back, on
// the frame-coded 20 s clip at 25 frames a second.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"
#include "support/Screen.h"
#include "support/SubtitleFiles.h"

using namespace orvo::test;

namespace {

// The cues of cues.sub (scripts/make-subtitles.sh), in frames.
struct Cue {
    int Start, End;
    const char* Text;
    bool Italic;
};
const Cue kCues[] = {{25, 112, "Первая\nстрока", false}, {125, 200, "Вторая", false}, {225, 300, "Третья", true}};

const Cue* CueAt(int frame) {
    for (const Cue& c : kCues)
        if (frame >= c.Start && frame < c.End) return &c;
    return nullptr;
}

// Inside each cue and between them, then a seek back into the first.
const int kProbes[] = {60, 118, 160, 212, 260, 320, 40};

// Seeks as a press on the track does, paused at once: the picture and the
// tick settle on the frame.
int PausedAt(int frame) {
    orvo::forms::Dispatch([frame] {
        Form1->PlayFrom(nullptr, frame);
        Form1->SpeedButton3Click(nullptr);
    });
    EXPECT_EQ(Form1->Label2->Caption(), "Пауза");
    EXPECT_TRUE(WaitUntil([] {
        return DecodeFrameNumber(Form1->MediaPlayer1->Surface()->Frame()) == Form1->MediaPlayer1->Position();
    }));
    return Form1->MediaPlayer1->Position();
}

// The subtitle window's pixels on screen, once two looks a moment apart agree.
QImage WindowOnScreen() {
    QImage shot;
    EXPECT_TRUE(WaitUntil([&] {
        const QImage first = RootPixels(Form6->frameGeometry());
        QTest::qWait(150);
        shot = RootPixels(Form6->frameGeometry());
        return !shot.isNull() && shot == first;
    }));
    return shot;
}

struct Probe {
    int Frame;
    QImage Pixels;
};

std::vector<Probe> ShowEachProbe(const std::string& file) {
    LoadSubtitles(file);
    Form5->Button1->Click();
    std::vector<Probe> shown;
    for (const int probe : kProbes) {
        const int frame = PausedAt(probe);
        SCOPED_TRACE(file + " at frame " + std::to_string(frame));
        const Cue* cue = CueAt(frame);
        EXPECT_EQ(CueAt(probe), cue) << "paused too far from " << probe;
        EXPECT_TRUE(WaitUntil([&] { return Form6->Label1->Caption() == (cue ? cue->Text : ""); }))
            << Form6->Label1->Caption();
        if (cue) {
            EXPECT_EQ(Form6->Label1->Font().Font.italic(), cue->Italic);
        }
        EXPECT_TRUE(WaitUntil([] { return Form6->geometry().bottom() + 1 == Form2->Height(); }));
        shown.push_back({frame, WindowOnScreen()});
    }
    return shown;
}

}  // namespace

TEST(SubtitleFormats, EachShowsEveryCueAsTheMicroDvdFileDoes) {
    OpenFile(Clip("clip320-20s.avi"));
    Form1->Image3->Click();
    const std::string dir = ORVO_SUBTITLES_DIR;
    const std::vector<Probe> reference = ShowEachProbe(dir + "/cues.sub");
    ASSERT_FALSE(HasFailure());
    reference[0].Pixels.save(x::ShotName("subtitle-formats-first-cue"));
    for (const char* format : {"srt", "ass", "vtt"}) {
        const std::vector<Probe> shown = ShowEachProbe(dir + "/cues." + format);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(std::string(format) + " at frame " + std::to_string(shown[i].Frame));
            EXPECT_EQ(shown[i].Pixels, reference[i].Pixels);
            if (shown[i].Pixels != reference[i].Pixels)
                shown[i].Pixels.save(x::ShotName(QString("subtitle-formats-") + format));
        }
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

int main(int argc, char** argv) {
    // The picture and the subtitle window are read off the screen, where
    // play keeps the control window in front.
    ::testing::AddGlobalTestEnvironment(new ControlWindowAside);
    return RunTestsInApplication(argc, argv);
}
