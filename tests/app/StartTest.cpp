// The command line and files dropped on the playback windows.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "app/CommandLine.h"
#include "support/AppHarness.h"
#include "support/SubtitleFiles.h"

using namespace orvo::test;
using Action = CommandLine::Action;

TEST(CommandLine, TakesOneFileHelpVersionAndRejectsTheRest) {
    struct Case {
        std::vector<std::string> args;
        Action what;
        std::string file;
    };
    // A flag wins over a file given with it: "clip.avi --version" yields Version and an empty
    // file. After "--" nothing is read as an option, so "--help" there is a file name, and a lone
    // "-" is one too.
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"clip.avi"}, Action::Run, "clip.avi"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"clip.avi", "--version"}, Action::Version, ""},
        {{"--bogus"}, Action::Error, ""},
        {{"-x", "clip.avi"}, Action::Error, ""},
        {{"a.avi", "b.avi"}, Action::Error, ""},
        {{"--", "-odd name.avi"}, Action::Run, "-odd name.avi"},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"-"}, Action::Run, "-"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.What, c.what) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.File, c.file) << ::testing::PrintToString(c.args);
        // A message is present exactly when the arguments are rejected, so both a silent error and
        // a message on a good line fail here.
        EXPECT_EQ(line.What == Action::Error, !line.Message.empty());
    }
}

namespace {

// What the window system hands a window when files are dropped on it.
void Drop(QWidget* window, const std::vector<std::string>& paths) {
    // Both events only point at this data. sendEvent delivers before it returns, so a local
    // outlives their use.
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data.setUrls(urls);
    const QPointF at(window->width() / 2.0, window->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // A refused enter ends the helper before the drop is sent, but only the helper: the calling
    // test runs on and fails at its own checks.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

}  // namespace

TEST(Drop, AFileDroppedOnAnyPlaybackWindowOpensAndPlays) {
    // Each window gets a different clip, so a name left by the previous drop cannot satisfy the
    // checks.
    const std::pair<QWidget*, const char*> targets[] = {
        {Form1, "clip320.avi"}, {Form2, "clip320.mpg"}, {Form6, "clip640.avi"}};
    for (const auto& [window, clip] : targets) {
        window->show();
        Drop(window, {Clip(clip)});
        EXPECT_EQ(Form1->CurrentFileName, Clip(clip));
        EXPECT_EQ(Form1->OpenDialog1->FileName(), Clip(clip));
        // Read with no wait: the open and the play must be done by the time the drop event
        // returns.
        EXPECT_EQ(Form1->Label2->Caption(), "Игра") << clip;
        EXPECT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Playing) << clip;
    }
    Form1->SpeedButton4->Click();
    EXPECT_TRUE(Errors().empty());
}

TEST(Drop, ADroppedSubtitleFileIsLoadedAndTurnedOn) {
    Form5->SubtitlesOn = false;
    // The extension is upper case and the text has braced frame numbers, not SubRip times. The
    // list must still end up with the bare text, without the "{0}{50}" or the line ending.
    const std::string sub = WriteSubtitleFile("Dropped.SRT", "{0}{50}Капля\r\n");
    Drop(Form1, {sub, Clip("clip320.avi")});
    EXPECT_TRUE(Form5->SubtitlesOn);
    EXPECT_EQ(Form5->Edit1->Text(), sub);
    EXPECT_EQ(Store(Form5->ListBox4), std::vector<std::string>{"Капля"});
    // The clip played after the subtitles were on: the subtitle window came with it.
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_EQ(Form1->Label2->Caption(), "Игра");
    Form1->SpeedButton4->Click();

    // A file that does not open is the open's own error, once.
    Drop(Form2, {Clip("text.avi")});
    // Nothing clears the list during this test, so an error from the earlier subtitle drop would
    // make this two.
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Form1->Label2->Caption(), "Стоп");
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
