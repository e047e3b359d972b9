// The keys every player has, pressed through the X server in the control,
// video and subtitle windows, and the wheel turned over them; what each did
// is read where a user meets it: the sound server's own volume for the
// player's stream, the frame code on the screen, the frames it advances a
// second, the snapshot's pixels, the word over the picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "About/About.h"
#include "Orvo/ControllerLayout.h"
#include "Orvo/Orvo.h"
#include "common/PlayerSteps.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "support/AppHarness.h"
#include "support/SoundServer.h"
#include "support/SubtitleFiles.h"
#include "support/SurfacePicture.h"
#include "support/XKeys.h"
#include "support/XPointer.h"

using namespace orvo::test;

namespace {

SoundServer* g_server = nullptr;
QTemporaryDir* g_home = nullptr;

orvo::MediaDevice* Device() { return Form1->MediaPlayer1; }
std::string Status() { return Form1->Label2->Caption(); }

// The three windows that take the keys; the subtitle window is shown for
// its turn, as the status word's click shows it.
std::vector<QWidget*> Windows() { return {Form1, Form2, Form6}; }

// Stop hides the subtitle window: it is shown again for its turn. Either
// way, once Qt has let go of the focus of a window just hidden, which would
// keep the one asked for from becoming active.
void ShowIfHidden(QWidget* window) {
    ASSERT_TRUE(WaitFocusLeftHiddenWindows());
    if (window == Form6 && !Form6->isVisible()) Form6->Show();
}

void Press(QWidget* window, const char* keys) {
    ShowIfHidden(window);
    ASSERT_TRUE(XKeysIn(window, keys)) << keys;
}

std::string Name(QWidget* window) {
    return window == Form1 ? "control window" : window == Form2 ? "video window" : "subtitle window";
}

// Play shows the video window; under a window manager it comes on screen later.
void PlayShown() {
    Play();
    ASSERT_TRUE(WaitExposed(Form2));
    ASSERT_TRUE(x::WindowManagerRoundTrip(static_cast<xcb_window_t>(Form2->winId())));
}

// The screen over the video surface, and the frame its bars show there.
QImage OnScreen() { return ScreenOverSurface(Device()->Surface()); }
int FrameOnScreen() { return DecodeFrameNumber(OnScreen()); }

bool PausedAt(int frame) {
    return Device()->Mode() == orvo::MediaMode::Paused && Device()->Position() == frame && FrameOnScreen() == frame;
}

// Paused, the frame on screen the device's own.
int PauseHere(QWidget* window) {
    Press(window, "space");
    EXPECT_EQ(Status(), "Пауза");
    EXPECT_TRUE(WaitUntil([] { return PausedAt(Device()->Position()); }))
        << "position " << Device()->Position() << ", on screen " << FrameOnScreen();
    return Device()->Position();
}

// Pixels of the top third of the picture that are not the bars its frame
// code says: what is drawn over them. The bars' edges, which scaling
// blends, are left out.
int PixelsOverTheBars(const QImage& picture) {
    const int frame = DecodeFrameNumber(picture);
    if (frame < 0) return -1;
    const int w = picture.width(), h = picture.height();
    int over = 0;
    for (int y = 0; y < h / 3; ++y)
        for (int x = 0; x < w; ++x) {
            const int bar = x * kFrameCodeBars / w;
            const int inBar = x - bar * w / kFrameCodeBars;
            if (inBar < 2 || inBar > w / kFrameCodeBars - 3) continue;
            const bool white = (frame >> bar) & 1;
            const int grey = qGray(picture.pixel(x, y));
            over += white ? grey < 192 : grey > 64;
        }
    return over;
}

// A word is on the picture: enough pixels over the bars to be letters.
constexpr int kWordPixels = 40;

bool WordShown() { return PixelsOverTheBars(OnScreen()) >= kWordPixels; }
bool NoWordShown() { return PixelsOverTheBars(OnScreen()) == 0; }

// The word comes after the key and goes by itself some 1.5 s later; what the
// screen showed of it, once whole, over the top third of the picture.
QImage ExpectAWordThatGoes(const std::string& what) {
    QElapsedTimer shown;
    QImage word, before;
    EXPECT_TRUE(WaitUntil([&] {
        before = word;
        return PixelsOverTheBars(word = OnScreen()) >= kWordPixels && word == before;
    })) << what << ": no word";
    shown.start();
    EXPECT_TRUE(WaitUntil(NoWordShown, 10000)) << what << ": the word stays";
    // Never gone before its time; a loaded machine only keeps it longer.
    EXPECT_GE(shown.elapsed(), 1000) << what;
    return word.copy(0, 0, word.width(), word.height() / 3);
}

// The player's stream on the sound server: its volume in percent and mute.
SoundStream OurStream() {
    const auto streams = StreamsOf(g_server->Streams(), "Orvo Player");
    return streams.size() == 1 ? streams.front() : SoundStream{};
}

int StreamVolume() {
    const SoundStream s = OurStream();
    if (!s.count("Volume")) return -1;
    const auto match = QRegularExpression(R"(/\s*(\d+)%)").match(QString::fromStdString(s.at("Volume")));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The engine's own gain, in percent: at 100 wherever the stream's volume
// took the percent, or the user hears it cut twice.
double EngineGain() { return std::atof(Device()->EnginePropertyForTest("volume").c_str()); }

std::string StreamMute() {
    const SoundStream s = OurStream();
    return s.count("Mute") ? s.at("Mute") : "";
}

// The wheel turned one notch (4 away from the user, 5 towards) over the
// middle of a window.
void Wheel(QWidget* window, int button) {
    ShowIfHidden(window);
    ASSERT_TRUE(Activate(window));
    // On the control window's emblem: its middle may lie outside its shape.
    QWidget* spot = window == Form1 ? static_cast<QWidget*>(Form1->Image2) : window;
    ASSERT_TRUE(XMoveSeen(spot->mapToGlobal(spot->rect().center())));
    ASSERT_EQ(XDo({"click", QString::number(button)}), 0);
}

// The snapshots' folder as the user has it, set up afresh.
QString Pictures() { return g_home->filePath("Картинки"); }

void UsePicturesFolder(bool configured) {
    QDir(g_home->path()).removeRecursively();
    QDir().mkpath(g_home->filePath(".config"));
    QDir().mkpath(Pictures());
    QFile dirs(g_home->filePath(".config/user-dirs.dirs"));
    if (configured) {
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Картинки\"\n");
    }
}

QStringList PngsIn(const QString& folder) { return QDir(folder).entryList({"*.png"}, QDir::Files | QDir::Hidden, QDir::Name); }

// Frames the screen's bars advance a second, over at least two seconds.
double FramesASecond() {
    int from = -1;
    EXPECT_TRUE(WaitUntil([&] { return (from = FrameOnScreen()) >= 0; }));
    QElapsedTimer clock;
    clock.start();
    int to = -1;
    EXPECT_TRUE(WaitUntil([&] { return clock.elapsed() >= 2000 && (to = FrameOnScreen()) >= 0; }));
    return (to - from) * 1000.0 / clock.elapsed();
}

// The control window where the user has moved it: beside the picture, not
// over it, so the screen shows the frame code whichever window has the keys.
class PlayerKeys : public ::testing::Test {
protected:
    void SetUp() override {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        Form1->SetLeft(screen.width() - Form1->Width() - 40);
        Form1->SetTop(screen.height() - Form1->Height() - 40);
    }
};

}  // namespace

// Runs first, with nothing ever opened.
TEST_F(PlayerKeys, NoKeyThatNeedsAFileActsWithNoneOpen) {
    UsePicturesFolder(true);
    for (const char* key : {"space", "Left", "Right", "period", "comma", "s", "Escape"}) Press(Form1, key);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_FALSE(Device()->IsOpen());
    EXPECT_EQ(Status(), "Стоп");
    EXPECT_FALSE(Form1->FullScreen);
    EXPECT_TRUE(PngsIn(Pictures()).isEmpty());
    EXPECT_TRUE(PngsIn(g_home->path()).isEmpty());
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;

    // After a failed open no device is open, though play is still offered.
    OpenFile(Clip("clip320.avi"));
    OpenFile(Clip("text.avi"));
    ASSERT_EQ(Errors().size(), 1u);
    ASSERT_TRUE(Form1->SpeedButton2->Enabled());
    for (const char* key : {"space", "Left", "Right", "period", "comma", "s"}) Press(Form1, key);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Errors().size(), 1u) << Errors().back().Text;
    EXPECT_TRUE(PngsIn(Pictures()).isEmpty());
}

// Space plays, pauses and resumes; the arrows seek 5 s (125 frames) through
// the track's seek, which plays on, and stop at the file's ends.
TEST_F(PlayerKeys, SpaceAndTheArrowsPlayPauseAndSeekInEachWindow) {
    for (QWidget* window : Windows()) {
        SCOPED_TRACE(Name(window));
        OpenFile(Clip("clip320-20s.avi"));   // 500 frames
        ASSERT_EQ(Status(), "Стоп");
        Press(window, "space");
        ASSERT_EQ(Status(), "Игра");
        ASSERT_TRUE(WaitExposed(Form2));
        PauseHere(window);
        Press(window, "space");
        EXPECT_EQ(Status(), "Игра");

        struct Seek {
            const char* key;
            int by;
        };
        for (const Seek& seek : {Seek{"Right", 125}, Seek{"Left", -125}, Seek{"Right", 125}}) {
            // Paused, the seek stays paused on its frame ...
            const int before = PauseHere(window);
            Press(window, seek.key);
            EXPECT_TRUE(WaitUntil([&] { return PausedAt(before + seek.by); }))
                << seek.key << ": position " << Device()->Position() << ", on screen " << FrameOnScreen();
            EXPECT_EQ(Status(), "Пауза") << seek.key;
            EXPECT_EQ(Form2->N4->Caption(), "Дальше") << seek.key;
            // ... playing, it plays on from the new place.
            Press(window, "space");
            const int from = PauseHere(window);
            Press(window, "space");
            Press(window, seek.key);
            EXPECT_EQ(Status(), "Игра") << seek.key << " plays on from the new place";
            EXPECT_EQ(Form2->N4->Caption(), "Пауза") << seek.key;
            const int at = PauseHere(window);
            // Where the seek landed, and the moments of play around it.
            EXPECT_GE(at, from + seek.by) << seek.key;
            EXPECT_LE(at, from + seek.by + 50) << seek.key;
            Press(window, "space");
        }

        // Back past the start: from frame 0.
        Press(window, "Left");
        Press(window, "Left");
        Press(window, "Left");
        const int start = PauseHere(window);
        EXPECT_LE(start, 50);
        // On past the end: the last frame plays out and the end stops, at 0;
        // a seek to the length would have played the file from its start.
        Press(window, "space");
        orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 470); });
        Press(window, "Right");
        EXPECT_TRUE(WaitUntil([] { return Status() == "Стоп"; })) << Status();
        EXPECT_EQ(Device()->Position(), 0);
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// The stream's own volume on the sound server, as the desktop's mixer shows
// it: 5 % a key or a notch of the wheel, within 0 and 100 %, and M for the
// sound off and on. Each run starts at full volume.
TEST_F(PlayerKeys, UpDownAndTheWheelSetTheStreamsVolumeAndMSetsItsSoundOff) {
    OpenFile(Clip("clip640.avi"));   // with sound
    PlayShown();
    PauseHere(Form2);
    ASSERT_TRUE(WaitUntil([] { return StreamVolume() >= 0; })) << "no stream of ours on the server";
    EXPECT_EQ(StreamVolume(), 100);
    EXPECT_EQ(StreamMute(), "no");

    struct Step {
        QWidget* window;
        const char* key;  // or the wheel's button
        int wheel;
        int percent;
    };
    const Step steps[] = {
        {Form1, "Down", 0, 95}, {Form2, "Down", 0, 90}, {Form6, "Down", 0, 85}, {Form1, nullptr, 4, 90},
        {Form2, nullptr, 5, 85}, {Form6, nullptr, 4, 90}, {Form2, "Up", 0, 95}, {Form6, "Up", 0, 100},
        {Form1, "Up", 0, 100}, {Form2, nullptr, 4, 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(Name(step.window) + ": " + (step.key ? step.key : step.wheel == 4 ? "wheel up" : "wheel down"));
        if (step.key)
            Press(step.window, step.key);
        else
            Wheel(step.window, step.wheel);
        EXPECT_TRUE(WaitUntil([&] { return StreamVolume() == step.percent; })) << StreamVolume();
        EXPECT_DOUBLE_EQ(Device()->Volume(), step.percent / 100.0);
        EXPECT_DOUBLE_EQ(EngineGain(), 100);
    }
    for (int i = 0; i < 21; ++i) Press(Form2, "Down");
    EXPECT_TRUE(WaitUntil([] { return StreamVolume() == 0; })) << StreamVolume();

    for (QWidget* window : Windows()) {
        SCOPED_TRACE(Name(window));
        Press(window, "m");
        EXPECT_TRUE(WaitUntil([] { return StreamMute() == "yes"; }));
        EXPECT_TRUE(Device()->Muted());
        Press(window, "m");
        EXPECT_TRUE(WaitUntil([] { return StreamMute() == "no"; }));
    }
    // The volume set comes with the sound back on, and holds for the next file.
    Press(Form1, "Up");
    OpenFile(Clip("clip320.avi"));
    PlayShown();
    EXPECT_TRUE(WaitUntil([] { return StreamVolume() == 5; })) << StreamVolume();
    EXPECT_DOUBLE_EQ(EngineGain(), 100);
    Stop();
    orvo::forms::Dispatch([] { Device()->SetVolume(1.0); });
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// ] and [ step the speed, Backspace goes back to 1×: the frames the bars
// advance a second follow.
TEST_F(PlayerKeys, TheBracketsAndBackspaceSetTheSpeed) {
    OpenFile(Clip("clip320-20s.avi"));
    PlayShown();
    struct Step {
        const char* key;
        double speed;
    };
    const Step steps[] = {{"bracketright", 1.25}, {"bracketright", 1.5}, {"bracketright", 2.0},
                          {"bracketright", 2.0},  {"BackSpace", 1.0},    {"bracketleft", 0.75},
                          {"bracketleft", 0.5},   {"bracketleft", 0.5},  {"BackSpace", 1.0}};
    int turn = 0;
    for (const Step& step : steps) {
        QWidget* window = Windows()[turn++ % 3];
        SCOPED_TRACE(Name(window) + ": " + step.key);
        Press(window, step.key);
        EXPECT_DOUBLE_EQ(Device()->Speed(), step.speed);
    }
    // Measured from near the start, so no measure meets the end; each one
    // ends 2 s on, well past the frames the next starts from.
    const auto rateAt = [](const char* key, double speed) {
        Press(Form2, key);
        EXPECT_DOUBLE_EQ(Device()->Speed(), speed);
        orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 10); });
        EXPECT_TRUE(WaitUntil([] { return FrameOnScreen() >= 10 && FrameOnScreen() < 30; }));
        return FramesASecond();
    };
    const double normal = FramesASecond();
    const double fast = rateAt("bracketright", 1.25);
    Press(Form2, "bracketright");
    const double fastest = rateAt("bracketright", 2.0);
    const double slowest = [&] {
        Press(Form2, "BackSpace");
        Press(Form2, "bracketleft");
        return rateAt("bracketleft", 0.5);
    }();
    std::cout << "frames a second: 1x " << normal << ", 1.25x " << fast << ", 2x " << fastest << ", 0.5x " << slowest
              << "\n";
    EXPECT_GT(normal, 15);
    EXPECT_GT(fastest / normal, 1.6);
    EXPECT_LT(fastest / normal, 2.4);
    EXPECT_GT(slowest / normal, 0.35);
    EXPECT_LT(slowest / normal, 0.65);
    EXPECT_GT(fast, normal);
    Press(Form1, "BackSpace");
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// While paused, . and , show the next and the previous frame and stay
// paused; the readout and the subtitles follow. Not while playing.
TEST_F(PlayerKeys, PeriodAndCommaStepFramesWhilePaused) {
    OpenFile(Clip("clip320-20s.avi"));
    PlayShown();
    orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 100); });
    const int p = PauseHere(Form2);
    const std::string cues = "{" + std::to_string(p + 2) + "}{" + std::to_string(p + 4) + "}Первая\r\n";
    LoadSubtitles(WriteSubtitleFile("steps.sub", cues));
    Form5->Button1->Click();
    ASSERT_TRUE(Form5->SubtitlesOn);
    Form6->Show();

    struct Step {
        const char* key;
        int frame;
        const char* cue;
    };
    const Step steps[] = {{"period", p + 1, ""},       {"period", p + 2, "Первая"}, {"period", p + 3, "Первая"},
                          {"period", p + 4, ""},       {"comma", p + 3, "Первая"},  {"comma", p + 2, "Первая"},
                          {"comma", p + 1, ""},        {"period", p + 2, "Первая"}};
    int turn = 0;
    for (const Step& step : steps) {
        QWidget* window = Windows()[turn++ % 3];
        SCOPED_TRACE(Name(window) + ": " + step.key + " to " + std::to_string(step.frame));
        Press(window, step.key);
        EXPECT_TRUE(WaitUntil([&] { return PausedAt(step.frame); }))
            << "position " << Device()->Position() << ", on screen " << FrameOnScreen();
        EXPECT_EQ(Status(), "Пауза");
        EXPECT_EQ(Form1->Label1->Caption(), std::to_string(step.frame) + "/500");
        EXPECT_EQ(Form6->Label1->Caption(), step.cue);
    }
    // Onto the last frame of an MPEG file, whose B-frames bring the engine
    // to the file's end there: it stays up, paused, over the ticks that
    // follow; resumed, the file plays out and stops. Without subtitles, so
    // that the end hides no window that has the focus.
    Form5->SubtitlesOn = false;
    Form6->Hide();
    OpenFile(Clip("clip320.mpg"));   // 100 frames
    PlayShown();
    orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 80); });
    const int late = PauseHere(Form2);
    for (int frame = late + 1; frame <= 99; ++frame) Press(Form2, "period");
    Press(Form2, "period");
    EXPECT_TRUE(WaitUntil([] { return PausedAt(99); })) << Device()->Position();
    WaitTicks(3);
    EXPECT_TRUE(PausedAt(99)) << Device()->Position();
    EXPECT_EQ(Status(), "Пауза");
    EXPECT_EQ(Form1->Label1->Caption(), "99/100");
    Press(Form2, "space");
    EXPECT_TRUE(WaitUntil([] { return Status() == "Стоп"; }));

    // Playing: the keys leave playback alone.
    Press(Form2, "space");
    Press(Form2, "comma");
    Press(Form2, "period");
    EXPECT_EQ(Device()->Mode(), orvo::MediaMode::Playing);
    EXPECT_EQ(Status(), "Игра");
    Stop();
    Form5->SubtitlesOn = false;
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// Esc leaves full screen from each window, and does nothing out of it.
TEST_F(PlayerKeys, EscLeavesFullScreenOnlyWhileInIt) {
    OpenFile(Clip("clip320-20s.avi"));
    PlayShown();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (QWidget* window : Windows()) {
        SCOPED_TRACE(Name(window));
        Press(window, "Escape");
        EXPECT_FALSE(Form1->FullScreen);
        EXPECT_EQ(Form2->size(), QSize(320, 240));
        Press(window, "F11");
        EXPECT_TRUE(WaitUntil([&] { return Form1->FullScreen && Form2->geometry() == screen; }));
        Press(window, "Escape");
        EXPECT_TRUE(WaitUntil([] { return !Form1->FullScreen && Form2->size() == QSize(320, 240); }));
    }
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// S writes the frame shown at the picture's own size, also in full screen,
// into the Pictures folder (home where none is set), named after the file
// and the position; a name taken gets the next number.
TEST_F(PlayerKeys, SSavesTheFrameShownAndNeverReplacesAFile) {
    UsePicturesFolder(true);
    OpenFile(Clip("clip320-20s.avi"));
    PlayShown();
    orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 200); });
    const int frame = PauseHere(Form2);
    const QString base = QString("clip320-20s-%1").arg(frame);
    QFile taken(Pictures() + "/" + base + " (3).png");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();

    const struct {
        QWidget* window;
        bool fullScreen;
        QString name;
    } shots[] = {{Form2, false, base + ".png"}, {Form1, false, base + " (2).png"}, {Form6, true, base + " (4).png"}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(Name(shot.window) + (shot.fullScreen ? ", full screen" : ""));
        if (shot.fullScreen != Form1->FullScreen) Press(Form2, "F11");
        Press(shot.window, "s");
        const QString path = Pictures() + "/" + shot.name;
        ASSERT_TRUE(QFile::exists(path)) << PngsIn(Pictures()).join(", ").toStdString();
        const QImage png(path, "PNG");
        EXPECT_EQ(png.size(), QSize(320, 240));
        EXPECT_EQ(DecodeFrameNumber(png), frame);
        EXPECT_TRUE(PictureFills(png));
        EXPECT_EQ(PixelsOverTheBars(png), 0) << "the word went into the snapshot";
        EXPECT_TRUE(PausedAt(frame));
    }
    QFile mine(Pictures() + "/" + base + " (3).png");
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
    Press(Form2, "Escape");

    // No Pictures folder named, or one named that is gone: home.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a removed folder named" : "no folder named");
        UsePicturesFolder(named);
        ASSERT_TRUE(QDir(Pictures()).removeRecursively());
        Press(Form2, "s");
        EXPECT_EQ(PngsIn(g_home->path()).join(", "), base + ".png");
        EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
    }
    Stop();
}

// A file with no picture has no frame to save: S writes nothing and says
// nothing of it.
TEST_F(PlayerKeys, SOnASoundOnlyFileSavesNothing) {
    UsePicturesFolder(true);
    OpenFile(Clip("audio-only.mp3"));
    Play();
    ASSERT_EQ(Status(), "Игра");
    Press(Form1, "s");
    WaitTicks(3);
    EXPECT_EQ(PngsIn(Pictures()).join(", "), "");
    EXPECT_EQ(PngsIn(g_home->path()).join(", "), "");
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// Every word over the picture, drawn into the frames by the engine: in the
// window and in full screen, on the direct frame path where the server has
// shared memory, on the painted one where it has not (the _noshm run); it
// goes by itself.
TEST_F(PlayerKeys, EachKeyShowsItsWordOverThePictureForAMoment) {
    UsePicturesFolder(true);
    OpenFile(Clip("clip640.avi"));
    PlayShown();
    const bool direct = x::HasSharedMemory();
    ASSERT_EQ(Device()->Surface()->Direct(), direct);
    orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 20); });
    PauseHere(Form2);
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "window");
        if (fullScreen) Press(Form2, "F11");
        ASSERT_TRUE(WaitUntil(NoWordShown)) << PixelsOverTheBars(OnScreen());
        // Each word as the key showed it, and as the engine draws the text
        // the key should show on the same paused frame: the same picture.
        struct Key {
            const char* key;
            std::string word;  // "" for the snapshot's, which names a file
        };
        const Key keys[] = {{"Down", orvo::VolumeWord(0.95)}, {"Up", orvo::VolumeWord(1.0)},
                            {"m", orvo::MuteWord(true)},      {"m", orvo::MuteWord(false)},
                            {"bracketright", orvo::SpeedWord(1.25)}, {"BackSpace", orvo::SpeedWord(1.0)},
                            {"s", ""}, {"z", orvo::CueDelayWord(-100)}, {"x", orvo::CueDelayWord(0)},
                            {"d", orvo::DeinterlaceWord(false)}, {"d", orvo::DeinterlaceWord(true)}};
        std::vector<QImage> words;
        for (const Key& key : keys) {
            Press(Form2, key.key);
            words.push_back(ExpectAWordThatGoes(key.key));
            if (key.word.empty()) continue;
            orvo::forms::Dispatch([&] { Device()->ShowText(key.word, 1500); });
            const QImage drawn = ExpectAWordThatGoes("drawn " + key.word);
            if (words.back() != drawn) {
                words.back().save(x::ShotName(QString("word-shown-") + key.key));
                drawn.save(x::ShotName(QString("word-drawn-") + key.key));
            }
            EXPECT_TRUE(words.back() == drawn) << key.key << " showed other than \"" << key.word << "\"";
        }
        const QString shot = QString(fullScreen ? "word-full-screen" : "word-window") + (direct ? "" : "-painted");
        words.front().save(x::ShotName(shot));
        // "Громкость: 95 %" and "Громкость: 100 %", "Звук выключен" and
        // "Звук включён", "Скорость: 1,25×" and "Скорость: 1×", then the
        // snapshot's word: each its own.
        EXPECT_NE(words[0], words[1]);
        EXPECT_NE(words[2], words[3]);
        EXPECT_NE(words[4], words[5]);
        EXPECT_NE(words[0], words[2]);
        // "Субтитры: −0,1 с" and "Субтитры: 0 с"; "Чересстрочность: как в
        // файле" and "Чересстрочность: убрана".
        EXPECT_NE(words[7], words[8]);
        EXPECT_NE(words[9], words[10]);
        // The seek's word over a playing picture, which goes on playing.
        Press(Form2, "space");
        Press(Form2, "Right");
        EXPECT_TRUE(WaitUntil(WordShown)) << "no word after the seek";
        PauseHere(Form2);
        EXPECT_TRUE(WaitUntil(NoWordShown, 10000));
        orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 20); });
        PauseHere(Form2);
    }
    Press(Form2, "Escape");
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// With the about box up the windows behind it take no key and no wheel.
TEST_F(PlayerKeys, NothingActsWhileADialogIsUp) {
    UsePicturesFolder(true);
    OpenFile(Clip("clip320-20s.avi"));
    PlayShown();
    const int frame = PauseHere(Form2);
    const double volume = Device()->Volume(), speed = Device()->Speed();
    auto tried = OnModal<TOKBottomDlg>([](TOKBottomDlg* box) {
        ASSERT_TRUE(WaitUntil([box] { return QApplication::activeWindow() == box; }));
        // Not Space, Esc nor Enter, which the box's own button takes.
        for (const char* key : {"Right", "Left", "Up", "Down", "m", "period", "comma", "bracketright", "BackSpace",
                                "s", "F11"})
            EXPECT_TRUE(XKeysSeen(key)) << key;
        // The window behind the box is not told of the pointer: no wait for it.
        ASSERT_EQ(XMoveTo(Form2->mapToGlobal(Form2->rect().center())), 0);
        EXPECT_EQ(XDo({"click", "5"}), 0);
        EXPECT_EQ(XDo({"click", "5"}), 0);
        // Enter closes the box after everything before it.
        EXPECT_TRUE(XKeysSeen("Return"));
    });
    Form2->N9->Click();
    EXPECT_TRUE(*tried);
    EXPECT_TRUE(PausedAt(frame));
    EXPECT_EQ(Status(), "Пауза");
    EXPECT_DOUBLE_EQ(Device()->Volume(), volume);
    EXPECT_DOUBLE_EQ(Device()->Speed(), speed);
    EXPECT_FALSE(Device()->Muted());
    EXPECT_FALSE(Form1->FullScreen);
    EXPECT_TRUE(PngsIn(Pictures()).isEmpty());
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// From the first row with ink to the last: rows[y] counts row y's pixels
// of ink.
int InkHeight(const std::vector<int>& rows) {
    const auto first = std::find_if(rows.begin(), rows.end(), [](int n) { return n > 0; });
    const auto last = std::find_if(rows.rbegin(), rows.rend(), [](int n) { return n > 0; });
    return first == rows.end() ? 0 : int(rows.rend() - last - (first - rows.begin()));
}

// The rows of the picture's top third, bright pixels as ink: on frame 0,
// whose bars are all black, the word's letters without their dark outline.
std::vector<int> BrightRows(const QImage& picture) {
    std::vector<int> rows(picture.height() / 3);
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < picture.width(); ++x) rows[y] += qGray(picture.pixel(x, y)) > 128;
    return rows;
}

// The text as the program draws its own, dark on light, and its height.
int TextHeight(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, metrics.height(), text);
    painter.end();
    std::vector<int> rows(image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) rows[y] += qGray(image.pixel(x, y)) < 128;
    return InkHeight(rows);
}

// On small pictures too the word's letters are as tall as those of the
// program's own texts, its menus' and dialogs' and its control window's.
TEST_F(PlayerKeys, TheWordIsAsLargeAsTheProgramsOwnTextsOnSmallPictures) {
    const QString word = QStringLiteral("Громкость: 95 %");
    const int own = std::max(TextHeight(word, QApplication::font()), TextHeight(word, Form1->font()));
    ASSERT_GT(own, 0);
    const struct {
        const char* clip;
        QSize size;
    } clips[] = {{"clip176x144.avi", {176, 144}}, {"clip320x180.avi", {320, 180}}, {"clip640.avi", {640, 480}}};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.clip);
        OpenFile(Clip(clip.clip));
        PlayShown();
        for (int at = PauseHere(Form2); at > 0; --at) {
            Press(Form2, "comma");
            ASSERT_TRUE(WaitUntil([at] { return PausedAt(at - 1); })) << Device()->Position();
        }
        ASSERT_EQ(OnScreen().size(), clip.size);
        ASSERT_TRUE(WaitUntil(NoWordShown, 10000));
        Press(Form2, "Down");
        QImage shown;
        ASSERT_TRUE(WaitUntil([&] { return PixelsOverTheBars(shown = OnScreen()) >= kWordPixels; }));
        ASSERT_TRUE(WaitUntil(NoWordShown, 10000));
        const int height = InkHeight(BrightRows(shown));
        std::cout << clip.clip << ": the word's letters " << height << " px high, the program's " << own << " px\n";
        EXPECT_GE(height, own);
        if (height < own) shown.save(x::ShotName(QString("small-word-") + clip.clip));
        Press(Form2, "Up");
        ASSERT_TRUE(WaitUntil(WordShown));
        ASSERT_TRUE(WaitUntil(NoWordShown, 10000));
        Stop();
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// Up or Down with the sound off leaves it off, and the word says so: it is
// the word the engine draws for that text, on the same paused frame.
TEST_F(PlayerKeys, TheVolumesWordSaysWhenTheSoundIsOff) {
    OpenFile(Clip("clip320-20s.avi"));
    PlayShown();
    orvo::forms::Dispatch([] { Form1->PlayFrom(nullptr, 20); });
    PauseHere(Form2);
    Press(Form2, "m");
    ExpectAWordThatGoes("m");
    const struct {
        const char* key;
        const char* word;
    } steps[] = {
        {"Up", "Громкость: 100 %, звук выключен"},
        {"Down", "Громкость: 95 %, звук выключен"},
        {"m", "Звук включён"},
        {"Down", "Громкость: 90 %"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.key) + ": " + step.word);
        Press(Form2, step.key);
        const QImage shown = ExpectAWordThatGoes(step.key);
        orvo::forms::Dispatch([&] { Device()->ShowText(step.word, 1500); });
        const QImage drawn = ExpectAWordThatGoes(step.word);
        EXPECT_TRUE(shown == drawn) << "another word: see the shots word-shown and word-expected";
        if (shown != drawn) {
            shown.save(x::ShotName("word-shown"));
            drawn.save(x::ShotName("word-expected"));
        }
    }
    EXPECT_FALSE(Device()->Muted());
    orvo::forms::Dispatch([] { Device()->SetVolume(1.0); });
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

// The open dialog, opened by a click on the folder and accepted with Enter,
// gives the focus back to the window it came from: keys typed next act
// there with no click first, with or without a window manager.
TEST_F(PlayerKeys, KeysActAfterTheOpenDialogCloses) {
    ASSERT_TRUE(Activate(Form1));
    const std::string clip = Clip("clip320-20s.avi");
    auto accepted = OnModal<QFileDialog>([&clip](QFileDialog* dialog) {
        ASSERT_TRUE(WaitUntil([dialog] { return QApplication::activeWindow() == dialog; }));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(clip));
        EXPECT_TRUE(XKeysSeen("Return"));
    });
    ASSERT_TRUE(XClickSeen(Form1->Image7->mapToGlobal(Form1->Image7->rect().center())));
    ASSERT_TRUE(WaitUntil([&] { return *accepted && !QApplication::activeModalWidget(); }));
    ASSERT_EQ(Form1->CurrentFileName, clip);
    ASSERT_EQ(Status(), "Стоп");
    EXPECT_TRUE(XKeysSeen("space")) << "the keys went to no window of the player";
    EXPECT_EQ(Status(), "Игра");
    Stop();
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
}

int main(int argc, char** argv) {
    // The snapshots' home, the user's own left alone.
    QTemporaryDir home;
    g_home = &home;
    return RunTestsWithSound(argc, argv, g_server, [&] {
        setenv("HOME", home.path().toUtf8().constData(), 1);
        unsetenv("XDG_CONFIG_HOME");
    });
}
