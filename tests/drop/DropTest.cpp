// Files dropped on the control, video and subtitle windows as a user drops
// them: dragged by the pointer (XTEST) out of another program's window and
// released over ours, over XDND.
#include <gtest/gtest.h>

#include <QDir>
#include <optional>
#include <QTemporaryDir>

#include "About/About.h"
#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/SubtitleFiles.h"
#include "support/SurfacePicture.h"
#include "support/XDrag.h"
#include "support/XPointer.h"
#include "support/XWindows.h"

using namespace orvo::test;

namespace {

QPoint CentreOf(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

int ShownFrame() {
    return DecodeFrameNumber(ShownPicture(Form1->MediaPlayer1->Surface()));
}

void PlayingFrom(const std::string& clip, const std::string& what) {
    EXPECT_EQ(Form1->CurrentFileName, clip) << what;
    EXPECT_EQ(Form1->Label2->Caption(), "Игра") << what;
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Playing) << what;
    // The picture of the dropped clip runs on the video window. A picture
    // caught half-way through the window's resize can read as any number:
    // only frames of the clip count.
    const int length = Form1->MediaLength;
    const auto frameOfTheClip = [length] { const int f = ShownFrame(); return f < length ? f : -1; };
    int first = -1;
    EXPECT_TRUE(WaitUntil([&] { return (first = frameOfTheClip()) >= 0; })) << what;
    EXPECT_TRUE(WaitUntil([&] { return frameOfTheClip() > first; })) << what;
}

// The subtitle window, shown where a drop can reach it.
void ShowSubtitleWindow() {
    Form6->Show();
    Form6->SetBounds(400, 500, 200, 60);
    ASSERT_TRUE(WaitExposed(Form6));
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form6, QRect(400, 500, 200, 60)); }));
}

}  // namespace

TEST(RealDrop, AClipDroppedOnAnyPlaybackWindowOpensAndPlays) {
    // The main window clear of a 640 x 480 picture, whose frame number is
    // read off the screen whichever window a window manager puts in front.
    Form1->move(590, 500);
    ASSERT_TRUE(WaitUntil([] { return x::Settled(Form1, QRect(590, 500, 423, 194)); }));
    // The video window first comes with a play.
    OpenFile(Clip("clip320.avi"));
    Form1->Image3->Click();
    ASSERT_TRUE(WaitExposed(Form2));
    struct Case {
        const char* where;
        std::function<QPoint()> at;
        const char* clip;
    };
    const Case cases[] = {
        // Clips long enough to be still playing when they are looked at on a busy machine.
        {"the control window's bar", [] { return Form1->mapToGlobal(QPoint(300, 40)); }, "clip640-20s.avi"},
        {"the picture", [] { return CentreOf(Form2); }, "clip320-20s.avi"},
        {"the subtitle window", [] { ShowSubtitleWindow(); return CentreOf(Form6); }, "clip640-20s.avi"},
    };
    for (const Case& c : cases) {
        const QPoint at = c.at();
        ASSERT_EQ(DragAndDrop({Clip(c.clip)}, at), "copy") << c.where;
        PlayingFrom(Clip(c.clip), c.where);
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

TEST(RealDrop, ADroppedSubtitleFileIsLoadedAndTurnedOn) {
    Form5->SubtitlesOn = false;
    const std::string sub = WriteSubtitleFile("Капля.sub", "{0}{5000}Капля\r\n");
    const std::string srt = WriteSubtitleFile("Second.SRT", "{0}{5000}Вторая|строка\r\n");

    // Alone, on the subtitle window: loaded and on; nothing else opens.
    OpenFile(Clip("clip320-20s.avi"));
    ShowSubtitleWindow();
    ASSERT_EQ(DragAndDrop({sub}, CentreOf(Form6)), "copy");
    EXPECT_TRUE(Form5->SubtitlesOn);
    EXPECT_EQ(Form5->Edit1->Text(), sub);
    EXPECT_EQ(Store(Form5->ListBox4), std::vector<std::string>{"Капля"});
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
    EXPECT_EQ(Form1->CurrentFileName, Clip("clip320-20s.avi"));

    // With a clip, on the control window: the clip plays with them.
    Form6->Hide();
    ASSERT_EQ(DragAndDrop({srt, Clip("clip320-20s.avi")}, Form1->mapToGlobal(QPoint(240, 20))), "copy");
    EXPECT_EQ(Store(Form5->ListBox4), std::vector<std::string>{"Вторая\nстрока"});
    PlayingFrom(Clip("clip320-20s.avi"), "with subtitles");
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_TRUE(WaitUntil([] { return Form6->Label1->Caption() == "Вторая\nстрока"; }));
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

TEST(RealDrop, ABadFileGetsOneErrorBoxAndTheProgramRunsOn) {
    const std::string sub = WriteSubtitleFile("good.sub", "{0}{50}Хорошо\r\n");
    Form1->OpenDialog1->SetFileName("");
    ASSERT_EQ(DragAndDrop({sub}, Form1->mapToGlobal(QPoint(300, 40))), "copy");
    ASSERT_EQ(Store(Form5->ListBox4), std::vector<std::string>{"Хорошо"});
    OpenFile(Clip("clip320.avi"));
    Form1->Image3->Click();
    ASSERT_TRUE(WaitExposed(Form2));
    Errors().clear();

    struct Case {
        const char* what;
        std::string file;
    };
    QTemporaryDir dir;
    const std::string folder = QDir(dir.path()).filePath("папка.srt").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const Case cases[] = {
        {"a text file named as a clip", Clip("text.avi")},
        {"an empty file", Clip("empty.avi")},
        {"a folder named as subtitles", folder},
    };
    for (const Case& c : cases) {
        Errors().clear();
        const std::string before = Form1->Label2->Caption();
        ASSERT_EQ(DragAndDrop({c.file}, CentreOf(Form2)), "copy") << c.what;
        ASSERT_TRUE(WaitUntil([] { return !Errors().empty(); })) << c.what;
        QTest::qWait(0);
        EXPECT_EQ(Errors().size(), 1u) << c.what;
        // The subtitles loaded before are still there.
        EXPECT_EQ(Store(Form5->ListBox4), std::vector<std::string>{"Хорошо"}) << c.what;
        EXPECT_TRUE(Form5->SubtitlesOn) << c.what;
    }
    // And it runs on: the next good drop plays.
    ASSERT_EQ(DragAndDrop({Clip("clip320-20s.avi")}, CentreOf(Form2)), "copy");
    PlayingFrom(Clip("clip320-20s.avi"), "after the bad drops");
    Form1->SpeedButton4->Click();
}

TEST(RealDrop, NothingIsDroppedWhileADialogIsUp) {
    OpenFile(Clip("clip320.avi"));
    std::string answer;
    int drops = SeenPointer::Get().drops;
    auto done = OnModal<TOKBottomDlg>([&](TOKBottomDlg* dialog) {
        answer = DragAndDrop({Clip("clip320.mpg")}, Form1->mapToGlobal(QPoint(300, 40)),
                             dialog->mapToGlobal(dialog->rect().center()));
        dialog->Close();
    });
    Form2->N9Click(nullptr);
    EXPECT_TRUE(*done);
    EXPECT_EQ(answer, "none");
    EXPECT_EQ(SeenPointer::Get().drops, drops);
    EXPECT_EQ(Form1->CurrentFileName, Clip("clip320.avi"));
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
    EXPECT_TRUE(Errors().empty());
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
