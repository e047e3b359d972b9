// The film's own subtitle file, lying beside it under its name, loaded and
// shown by itself by every way a film comes in; found ones go with their
// film, those the user loaded stay.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/AppHarness.h"
#include "support/SubtitleFiles.h"
#include "support/WaysIn.h"

using namespace orvo::test;

namespace {

// Films are links to the 20 s clip, so each has a name and a folder of its own.
class Folder {
public:
    std::string Film(const std::string& name) {
        const std::string path = Path(name);
        EXPECT_TRUE(QFile::link(QString::fromStdString(Clip("clip320-20s.avi")), QString::fromStdString(path)));
        return path;
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

private:
    QTemporaryDir dir_;
};

// One cue over the whole clip, so that it is on screen whenever the film plays.
std::string SubRip(const std::string& text) { return "1\r\n00:00:00,000 --> 00:00:19,000\r\n" + text + "\r\n"; }

void ExpectShown(const std::string& path, const std::string& text) {
    EXPECT_EQ(Form5->Edit1->Text(), path);
    EXPECT_TRUE(Form5->SubtitlesOn);
    EXPECT_TRUE(WaitUntil([] { return Form6->isVisible(); }));
    EXPECT_TRUE(WaitUntil([&] { return Form6->Label1->Caption() == text; })) << Form6->Label1->Caption();
}

void ExpectNone() {
    EXPECT_EQ(Form5->Edit1->Text(), "");
    EXPECT_FALSE(Form5->SubtitlesOn);
    EXPECT_EQ(Form5->ListBox2->Count(), 0);
    EXPECT_FALSE(Form6->isVisible());
}

void Stop() {
    Form1->SpeedButton4->Click();
    ASSERT_TRUE(WaitUntil([] { return Status() == "Стоп"; }));
}

class BesideTheFilm : public ::testing::TestWithParam<WayIn> {};

}  // namespace

TEST_P(BesideTheFilm, IsFoundAndShown) {
    Folder folder;
    const std::string name = GetParam().name;
    const std::string film = folder.Film(name + ".avi");
    folder.Write(name + "-other.srt", SubRip("Не тот"));
    const std::string subtitles = folder.Write(name + ".ru.srt", SubRip("Рядом"));
    Desktop desktop;
    GetParam().bring(desktop, film);
    if (HasFatalFailure()) return;
    ExpectShown(subtitles, "Рядом");
    Stop();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

INSTANTIATE_TEST_SUITE_P(WaysIn, BesideTheFilm, ::testing::ValuesIn(kWaysIn),
                         [](const ::testing::TestParamInfo<WayIn>& way) { return std::string(way.param.name); });

TEST(BesideTheFilm, FoundOnesGoWithTheirFilmLoadedOnesStay) {
    Folder folder;
    Desktop desktop;
    const auto bring = [&](const std::string& film) { FromTheCommandLine(desktop, folder.Film(film)); };
    const std::string found = folder.Write("a.srt", SubRip("Своё"));
    bring("a.avi");
    ExpectShown(found, "Своё");

    // Names that are not the film's.
    folder.Write("bb.srt", SubRip("Чужое"));
    folder.Write("b-ru.srt", SubRip("Чужое"));
    folder.Write("B.srt", SubRip("Чужое"));
    bring("b.avi");
    ExpectNone();

    const std::string loaded = folder.Write("mine.sub", "{0}{475}Моё\r\n");
    LoadSubtitles(loaded);
    Form5->Button1->Click();
    ExpectShown(loaded, "Моё");
    bring("c.avi");
    ExpectShown(loaded, "Моё");

    // Too large to read: passed over without a box, the loaded ones kept.
    QFile huge(QString::fromStdString(folder.Path("d.srt")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(8) << 30));
    huge.close();
    bring("d.avi");
    ExpectShown(loaded, "Моё");

    // Dropped together with its film, a subtitle file wins over the one beside it.
    folder.Write("e.srt", SubRip("Рядом"));
    const std::string dropped = folder.Write("dropped.srt", SubRip("Брошено"));
    const std::string film = folder.Film("e.avi");
    ASSERT_EQ(DragAndDrop({film, dropped}, Form1->mapToGlobal(QPoint(300, 40))), "copy");
    ASSERT_TRUE(WaitUntil([&] { return PlaysThe(film); }));
    ExpectShown(dropped, "Брошено");
    Stop();
    EXPECT_TRUE(Errors().empty()) << ErrorTexts()[0];
}

int main(int argc, char** argv) { return RunTestsInApplication(argc, argv); }
