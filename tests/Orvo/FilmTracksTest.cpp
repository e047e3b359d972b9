// The film's own tracks as a user meets them: the subtitle window showing a
// text track's cues as it shows the same cues from a file, the picture left
// as the engine decodes it, tracks chosen from the menu with the pointer and
// by keys, the tone of the sound track heard on the sink, and films whose
// tracks are bad.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "Display/Display.h"
#include "Orvo/CueTiming.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/AppHarness.h"
#include "support/CommandMenu.h"
#include "support/Screen.h"
#include "support/SoundServer.h"
#include "support/SurfacePicture.h"
#include "support/XKeys.h"
#include "support/XPointer.h"

using namespace orvo::test;

namespace {

SoundServer* g_server = nullptr;

orvo::MediaDevice* Device() { return Form1->MediaPlayer1; }
std::string Film(const std::string& name) { return std::string(ORVO_TRACKS_DIR) + "/" + name; }

void OpenAndPlay(const std::string& path) {
    OpenFile(path);
    ASSERT_TRUE(Errors().empty()) << Errors().front().Text;
    Form1->SpeedButton2Click(nullptr);
    ASSERT_TRUE(WaitExposed(Form2));
    ASSERT_TRUE(WaitUntil([] { return Device()->Position() > 0; }));
}

// Paused on the frame, as the keys leave a paused film: the cue due there
// looked for again and shown.
void StandPausedAt(int frame) {
    if (Device()->Mode() == orvo::MediaMode::Playing) Form1->SpeedButton3Click(nullptr);
    ASSERT_EQ(Device()->Mode(), orvo::MediaMode::Paused);
    ASSERT_TRUE(Device()->SeekPaused(frame));
    if (const auto cue = ResyncCueIndex(frame)) CueIndex = *cue;
    Form1->Timer1Timer(nullptr);
}

// What the screen shows of a window once the same twice over.
QImage Settled(const std::function<QImage()>& grab) {
    QImage now, before;
    EXPECT_TRUE(WaitUntil([&] {
        before = now;
        now = grab();
        return !now.isNull() && now == before;
    }));
    return now;
}

// The same, once it has stayed so for half a second of reads: a region just
// uncovered is repainted a moment later, and two quick reads on a busy
// machine can both come before that.
QImage Steady(const std::function<QImage()>& grab) {
    QImage now = grab(), before;
    QElapsedTimer unchanged;
    unchanged.start();
    EXPECT_TRUE(WaitUntil([&] {
        before = now;
        now = grab();
        if (now.isNull() || now != before) unchanged.restart();
        return !now.isNull() && unchanged.elapsed() >= 500;
    }));
    return now;
}

QImage PictureShown() { return Settled([] { return ScreenOverSurface(Device()->Surface()); }); }

// Frames inside each cue of cues/first.srt at 25 frames a second.
const int kInsideCues[] = {37, 75, 112};
const char* const kCueTexts[] = {"Первая реплика", "Вторая && строка\nи ещё одна", "Третья"};

struct Seen {
    std::vector<QImage> window, picture;
    std::vector<QRect> place;
};

Seen SeeEachCue(bool fromTrack) {
    Seen seen;
    for (std::size_t i = 0; i < std::size(kInsideCues); ++i) {
        StandPausedAt(kInsideCues[i]);
        EXPECT_TRUE(WaitUntil([&] { return Form6->Label1->Caption() == kCueTexts[i]; }))
            << (fromTrack ? "track" : "file") << " cue " << i << ": " << Form6->Label1->Caption();
        // The window lies over the picture's bottom, where the engine would
        // draw a cue: out of the way while the picture is read.
        // Read only once the server has taken it off: two equal reads
        // before that would both hold it.
        Form6->Hide();
        const auto subtitleWindow = static_cast<xcb_window_t>(Form6->winId());
        EXPECT_TRUE(WaitUntil([&] { return !x::Viewable(subtitleWindow); }));
        EXPECT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
        seen.picture.push_back(Steady([] { return ScreenOverSurface(Device()->Surface()); }));
        Form6->Show();
        Form6->BringToFront();
        // Exposed is not yet on the screen under a window manager.
        EXPECT_TRUE(WaitScreenShowsWindow(Form6));
        seen.window.push_back(Steady([] { return ScreenArea(Form6->frameGeometry()); }));
        seen.place.push_back(Form6->frameGeometry());
    }
    return seen;
}

std::vector<std::string> Captions(orvo::forms::MenuItem* menu, int from) {
    std::vector<std::string> out;
    for (int i = from; i < menu->Count(); ++i) out.push_back(menu->Items(i)->Caption());
    return out;
}

// The one item checked, counted from FROM; -1 for none, -2 for more than one.
int CheckedAt(orvo::forms::MenuItem* menu, int from) {
    int checked = -1;
    for (int i = from; i < menu->Count(); ++i)
        if (menu->Items(i)->Checked()) checked = checked == -1 ? i - from : -2;
    return checked;
}

// Under "Субтитры", after its own three items and a separator.
constexpr int kFirstTrackItem = 4;

TEST(FilmTracks, TheFlaggedTrackShowsAsTheSameCuesFromAFileAndTheEngineDrawsNone) {
    OpenAndPlay(Film("tracks.mkv"));
    EXPECT_EQ(Captions(Form2->N15, 3),
              (std::vector<std::string>{"-", "Нет", "Дорожка 1", "Дорожка 2: Deutsch (deu)",
                                        "Дорожка 3: Картинки (fra)"}));
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 1);
    EXPECT_EQ(Form5->Source(), TForm5::CueSource::TextTrack);
    ASSERT_TRUE(Form5->SubtitlesOn);
    const Seen track = SeeEachCue(true);

    Form5->LoadSubtitleFile(Film("cues/first.srt"));
    Form5->Button1Click(nullptr);
    EXPECT_EQ(Device()->SubtitleInUse(), std::nullopt);
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 0) << "the file's cues took the track's place";
    const Seen file = SeeEachCue(false);
    for (std::size_t i = 0; i < std::size(kInsideCues); ++i) {
        EXPECT_EQ(track.place[i], file.place[i]) << "cue " << i;
        EXPECT_TRUE(track.window[i] == file.window[i]) << "cue " << i;
        if (track.window[i] != file.window[i]) {
            track.window[i].save(x::ShotName(QStringLiteral("track-window-%1").arg(i)));
            file.window[i].save(x::ShotName(QStringLiteral("file-window-%1").arg(i)));
        }
        // With no track the engine has nothing to draw: the reference picture.
        EXPECT_TRUE(track.picture[i] == file.picture[i]) << "cue " << i << ": the engine drew on the picture";
        if (track.picture[i] != file.picture[i]) {
            track.picture[i].save(x::ShotName(QStringLiteral("track-picture-%1").arg(i)));
            file.picture[i].save(x::ShotName(QStringLiteral("file-picture-%1").arg(i)));
        }
    }
}

TEST(FilmTracks, TracksChosenFromTheMenuAndByV) {
    OpenAndPlay(Film("tracks.mkv"));
    ChooseFromMenu(Form2->N15, Form2->N15->Items(kFirstTrackItem + 2));
    EXPECT_EQ(Device()->SubtitleInUse(), 2);
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 2);
    StandPausedAt(45);
    EXPECT_TRUE(WaitUntil([] { return Form6->Label1->Caption() == "Zweite Spur"; })) << Form6->Label1->Caption();
    EXPECT_TRUE(Form6->Visible());

    ChooseFromMenu(Form2->N15, Form2->N15->Items(kFirstTrackItem));
    EXPECT_EQ(Device()->SubtitleInUse(), std::nullopt);
    EXPECT_FALSE(Form5->SubtitlesOn);
    EXPECT_FALSE(Form6->Visible());
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 0);

    // Paused at frame 45, inside the ASS cue and past the first SubRip one.
    const struct {
        std::optional<int> track;
        const char* caption;
    } steps[] = {{1, "Первая реплика"}, {2, "Zweite Spur"}, {3, nullptr}, {std::nullopt, nullptr}, {1, "Первая реплика"}};
    StandPausedAt(37);
    for (const auto& step : steps) {
        ASSERT_TRUE(XKeysIn(Form2, "v"));
        EXPECT_TRUE(WaitUntil([&] { return Device()->SubtitleInUse() == step.track; }));
        EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), step.track.value_or(0));
        if (step.caption) {
            StandPausedAt(step.track == 2 ? 45 : 37);
            EXPECT_TRUE(WaitUntil([&] { return Form6->Label1->Caption() == step.caption; }))
                << Form6->Label1->Caption();
        } else {
            EXPECT_FALSE(Form6->Visible());
        }
    }
}

// The film's flagged SubRip track against the ASS cues in a file beside it.
TEST(FilmTracks, ASubtitleFileBesideTheFilmTakesThePlaceOfItsFlaggedTrack) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(QString::fromStdString(Film("tracks.mkv")), dir.filePath("film.mkv")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Film("cues/second.ass")), dir.filePath("film.ass")));
    OpenAndPlay(dir.filePath("film.mkv").toStdString());
    EXPECT_EQ(Device()->SubtitleInUse(), std::nullopt);
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 0);
    StandPausedAt(45);
    EXPECT_TRUE(WaitUntil([] { return Form6->Label1->Caption() == "Zweite Spur"; })) << Form6->Label1->Caption();

    ChooseFromMenu(Form2->N15, Form2->N15->Items(kFirstTrackItem + 1));
    EXPECT_EQ(Device()->SubtitleInUse(), 1);
    StandPausedAt(37);
    EXPECT_TRUE(WaitUntil([] { return Form6->Label1->Caption() == "Первая реплика"; })) << Form6->Label1->Caption();
}

// The picture of another frame than the one shown, once it is there: each
// frame of the film shows its own time.
QImage PictureAt(int frame) {
    const QImage before = PictureShown();
    StandPausedAt(frame);
    EXPECT_TRUE(WaitUntil([&] { return PictureShown() != before; })) << "frame " << frame << " never shown";
    return PictureShown();
}

// The top third of the picture, where the keys' words go and no subtitle
// window lies.
QImage WordArea() {
    const QImage p = PictureShown();
    return p.copy(0, 0, p.width(), p.height() / 3);
}

// What the screen showed of a word once it stood, waited for until it has gone.
QImage WordThatGoes(const QImage& plain, const std::string& what) {
    QImage word;
    EXPECT_TRUE(WaitUntil([&] { return (word = WordArea()) != plain; })) << what << ": no word";
    EXPECT_TRUE(WaitUntil([&] { return WordArea() == plain; }, 10000)) << what << ": the word stays";
    return word;
}

// The word area with no word: a word of the last film may still be up, so
// one of ours replaces it and is seen to go.
QImage WithoutAWord() {
    const QImage before = Settled(WordArea);
    orvo::forms::Dispatch([] { Device()->ShowText("…", 500); });
    EXPECT_TRUE(WaitUntil([&] { return WordArea() != before; })) << "no word of ours";
    const QImage ours = Settled(WordArea);
    EXPECT_TRUE(WaitUntil([&] { return WordArea() != ours; })) << "our word stays";
    return Settled(WordArea);
}

// Paused, each key's word against the engine drawing the word it should be.
TEST(FilmTracks, TheKeysWordsNameTheTrackChosen) {
    OpenAndPlay(Film("tracks.mkv"));
    ChooseFromMenu(Form2->N15, Form2->N15->Items(kFirstTrackItem));
    PictureAt(85);  // between the boxes of the picture track
    const QImage plain = WithoutAWord();
    const struct {
        const char* key;
        std::string word;
    } keys[] = {{"v", "Субтитры: 1/3"}, {"v", "Субтитры: 2/3 — Deutsch"}, {"v", "Субтитры: 3/3 — Картинки"},
                {"v", "Субтитры: нет"}, {"b", "Звук: 2/2 — English"},     {"b", "Звук: 1/2 — Русский"}};
    for (const auto& k : keys) {
        ASSERT_TRUE(XKeysIn(Form2, k.key));
        const QImage shown = WordThatGoes(plain, k.word);
        orvo::forms::Dispatch([&] { Device()->ShowText(k.word, 1500); });
        const QImage drawn = WordThatGoes(plain, "drawn " + k.word);
        EXPECT_TRUE(shown == drawn) << k.key << " showed other than \"" << k.word << "\"";
    }
}

bool Hearing(int hz) {
    return WaitUntil([hz] { return std::abs(ToneHz(g_server->Listen(250), SoundServer::kListenRate) - hz) <= 30; });
}

// The boxes of cues/pictures.idx (make-vobsub.py): a frame inside each, its
// place on the 320x240 picture, its colour.
struct Box {
    int frame;
    QRect place;
    QColor colour;
};
const Box kBoxes[] = {{50, QRect(QPoint(40, 170), QPoint(119, 209)), QColor(0xE0, 0x20, 0x20)},
                      {120, QRect(QPoint(200, 20), QPoint(279, 59)), QColor(0x20, 0xC0, 0x40)}};
constexpr int kPictureTrackItem = kFirstTrackItem + 3;

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
           std::abs(a.blue() - b.blue()) <= 24;
}

// The box's place on the screen's picture of the surface, which shows the
// whole 320x240 picture scaled.
QRect Scaled(const QRect& box, QSize shown) {
    return QRect(QPoint(box.left() * shown.width() / 320, box.top() * shown.height() / 240),
                 QPoint((box.right() + 1) * shown.width() / 320 - 1, (box.bottom() + 1) * shown.height() / 240 - 1));
}

// The picture with the box drawn, against the same frame without: inside
// the box its colour, away from it the picture unchanged.
void ExpectBoxDrawn(const Box& box, const QImage& plain) {
    QImage drawn;
    QRect at;
    const bool seen = WaitUntil([&] {
        drawn = PictureShown();
        at = Scaled(box.place, drawn.size());
        return !drawn.isNull() && Near(drawn.pixelColor(at.center()), box.colour);
    });
    EXPECT_TRUE(seen) << "frame " << box.frame << ": no box drawn at " << at.center().x() << "," << at.center().y();
    ASSERT_EQ(drawn.size(), plain.size()) << "frame " << box.frame;
    // The edges blend with the picture as it is scaled.
    const QRect inside = at.adjusted(3, 3, -3, -3), around = at.adjusted(-3, -3, 3, 3);
    int wrongInside = 0, drawnAway = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QPoint p(x, y);
            if (inside.contains(p) && !Near(drawn.pixelColor(p), box.colour)) ++wrongInside;
            if (!around.contains(p) && !Near(drawn.pixelColor(p), plain.pixelColor(p))) ++drawnAway;
        }
    EXPECT_EQ(wrongInside, 0) << "frame " << box.frame << ": the box is not all " << box.colour.name().toStdString();
    EXPECT_EQ(drawnAway, 0) << "frame " << box.frame << ": drawn outside the box at " << at.x() << "," << at.y();
    if (!seen || wrongInside || drawnAway) {
        drawn.save(x::ShotName(QStringLiteral("picture-track-%1").arg(box.frame)));
        plain.save(x::ShotName(QStringLiteral("picture-track-%1-plain").arg(box.frame)));
    }
}

// The engine draws the picture track on the picture, in the window and in
// full screen; the subtitle window has nothing to show.
TEST(FilmTracks, ThePictureTrackDrawnOnThePictureInTheWindowAndInFullScreen) {
    OpenAndPlay(Film("tracks.mkv"));
    EXPECT_EQ(Form2->N15->Items(kPictureTrackItem)->Caption(), "Дорожка 3: Картинки (fra)");
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "in full screen" : "in the window");
        if (full) {
            ASSERT_TRUE(XKeysIn(Form2, "F11"));
            ASSERT_TRUE(WaitUntil([] { return Form1->FullScreen; }));
        }
        ChooseFromMenu(Form2->N15, Form2->N15->Items(kFirstTrackItem));
        std::vector<QImage> plain;
        for (const Box& box : kBoxes) plain.push_back(PictureAt(box.frame));
        ChooseFromMenu(Form2->N15, Form2->N15->Items(kPictureTrackItem));
        EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 3);
        for (std::size_t i = 0; i < std::size(kBoxes); ++i) {
            StandPausedAt(kBoxes[i].frame);
            ExpectBoxDrawn(kBoxes[i], plain[i]);
            EXPECT_FALSE(Form6->Visible()) << "frame " << kBoxes[i].frame;
        }
        // "Спрятать/Показать" takes the box off the picture and puts it back.
        ChooseFromMenu(Form2->N15, Form2->N15->Items(2));
        EXPECT_TRUE(WaitUntil([&] { return PictureShown() == plain.back(); })) << "hidden, it is still drawn";
        ChooseFromMenu(Form2->N15, Form2->N15->Items(2));
        ExpectBoxDrawn(kBoxes[std::size(kBoxes) - 1], plain.back());
        EXPECT_FALSE(Form6->Visible());
    }
    ASSERT_TRUE(XKeysIn(Form2, "F11"));
}

TEST(FilmTracks, TheSecondSoundTrackFromTheMenuAndByBAtTheSamePlace) {
    OpenAndPlay(Film("tracks.mkv"));
    EXPECT_TRUE(Form2->N19->Enabled());
    EXPECT_EQ(Captions(Form2->N19, 0),
              (std::vector<std::string>{"1: Русский (rus, vorbis, моно)", "2: English (eng, vorbis, моно)"}));
    EXPECT_EQ(CheckedAt(Form2->N19, 0), 0);
    ASSERT_TRUE(Hearing(440));
    const int before = Device()->Position();
    ChooseFromMenu(Form2->N19, Form2->N19->Items(1));
    EXPECT_EQ(CheckedAt(Form2->N19, 0), 1);
    EXPECT_TRUE(Hearing(880));
    EXPECT_GE(Device()->Position(), before) << "the switch went back";
    EXPECT_EQ(Device()->Mode(), orvo::MediaMode::Playing);

    Form1->SpeedButton3Click(nullptr);
    const int paused = Device()->Position();
    ASSERT_TRUE(XKeysIn(Form2, "b"));
    EXPECT_TRUE(WaitUntil([] { return Device()->SoundInUse() == 1; }));
    EXPECT_EQ(CheckedAt(Form2->N19, 0), 0);
    EXPECT_TRUE(Device()->EnginePaused());
    EXPECT_EQ(Device()->Position(), paused);
    EXPECT_TRUE(Hearing(0)) << "paused, it stays silent";
    Form1->SpeedButton3Click(nullptr);
    EXPECT_TRUE(Hearing(440));
}

TEST(FilmTracks, TheMenuFollowsEachOpen) {
    // Other tracks chosen, then the same film again: its own choice anew,
    // the items the same.
    OpenAndPlay(Film("tracks.mkv"));
    ChooseFromMenu(Form2->N15, Form2->N15->Items(kFirstTrackItem + 2));
    ChooseFromMenu(Form2->N19, Form2->N19->Items(1));
    ASSERT_TRUE(Hearing(880));
    OpenAndPlay(Film("tracks.mkv"));
    EXPECT_EQ(Device()->SubtitleInUse(), 1);
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 1);
    EXPECT_EQ(CheckedAt(Form2->N19, 0), 0);
    EXPECT_TRUE(Hearing(440)) << "the sound track of the last open kept";

    OpenAndPlay(Film("noflags.mkv"));
    EXPECT_EQ(Device()->SubtitleInUse(), std::nullopt) << "no flag, no track";
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 0);
    EXPECT_EQ(Form2->N15->Count(), kFirstTrackItem + 3);

    OpenAndPlay(Clip("clip320.avi"));
    EXPECT_EQ(Captions(Form2->N15, 0), (std::vector<std::string>{"Установка", "-", "Спрятать/Показать"}));
    EXPECT_FALSE(Form2->N19->Enabled());

    OpenAndPlay(Film("tracks.mp4"));
    EXPECT_EQ(Captions(Form2->N15, 3), (std::vector<std::string>{"-", "Нет", "Дорожка 1"}));
    EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), 1);
    StandPausedAt(37);
    EXPECT_TRUE(WaitUntil([] { return Form6->Label1->Caption() == "Первая реплика"; })) << Form6->Label1->Caption();
    EXPECT_FALSE(Form2->N19->Enabled()) << "one sound track";
}

TEST(FilmTracks, BadTracksLeaveTheMenuUsableAndTheFilmPlaying) {
    const struct {
        const char* film;
        int subtitles;
    } cases[] = {{"bad/many.mkv", 100}, {"bad/longtitle.mkv", 1}, {"bad/undecodable.mp4", 0}, {"bad/chained.ogg", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.film);
        OpenFile(Film(c.film));
        ASSERT_TRUE(Errors().empty()) << Errors().front().Text;
        Form1->SpeedButton2Click(nullptr);
        EXPECT_EQ(int(orvo::TracksOf(Device()->Tracks(), orvo::TrackKind::Subtitle).size()), c.subtitles);
        for (const std::string& caption : Captions(Form2->N15, 0)) {
            EXPECT_EQ(caption.find_first_of("\r\n\t\x01\x1b"), std::string::npos) << caption;
            EXPECT_LE(QString::fromStdString(caption).size(), 80) << caption;
        }
        if (c.subtitles > 0) {
            ChooseFromMenu(Form2->N15, Form2->N15->Items(Form2->N15->Count() - 1));
            EXPECT_EQ(CheckedAt(Form2->N15, kFirstTrackItem), c.subtitles);
        }
        const int at = Device()->Position();
        EXPECT_TRUE(WaitUntil([at] { return Device()->Position() > at + 10; })) << "the film stopped";
        EXPECT_TRUE(Errors().empty());
    }
    // The chained Ogg's second segment brought a second sound track.
    EXPECT_TRUE(WaitUntil([] { return orvo::TracksOf(Device()->Tracks(), orvo::TrackKind::Sound).size() >= 2; }));
    EXPECT_TRUE(WaitUntil([] { return Form2->N19->Enabled(); }));
}

}  // namespace

int main(int argc, char** argv) { return RunTestsWithSound(argc, argv, g_server); }
