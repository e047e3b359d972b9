// The media device on the real engine and the clips the encoder made.
#include "platform/media/MediaDevice.h"
#include "platform/media/VideoSurface.h"
#include "support/CombRatio.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/NoEscape.h"
#include "support/OtherUser.h"
#include "support/SurfacePicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvo {
namespace {

using test::CurrentDir;
using test::DecodeFrameNumber;
using test::Listener;
using test::OpenWatch;
using test::ShownPicture;
using test::WaitExposed;

// The name may include a subfolder, as in "formats/mp4.mp4".
std::string Clip(const std::string& name) { return std::string(ORVO_CLIPS_DIR) + "/" + name; }

// Processes events until the condition holds; false when the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = test::kTimeoutMs) {
    return test::WaitFor(condition, timeoutMs);
}

// Gives back the text of the device's error, or a marker no real message equals, so one comparison
// checks both that it was raised and what it says. An exception of another type passes through and
// fails the test. Failed opens use it too.
std::string NoDeviceError(const std::function<void()>& call) {
    try {
        call();
    } catch (const EMCIDeviceError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// In this device's rectangles Right and Bottom hold the width and height, not the far edges: {10,
// 20, 160, 120} is placed as QRect(10, 20, 160, 120).
bool SameRect(const DisplayRect& a, const DisplayRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// A private folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X's, so it needs the string's own writable
        // buffer, and pattern is the real path only after the call.
        std::string pattern = (fs::temp_directory_path() / "orvo-device-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The calls below report to this instead of throwing, since an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        // Emptying a folder needs write and search rights on it, so the owner's are put back first
        // in case a test took them away.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    // The name may hold subfolders, which are made first. The stream is a temporary and closes at
    // the end of its statement, so the file is complete when its path is returned. Zero bytes in
    // the content are written too.
    std::string Write(const std::string& name, const std::string& content) const {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    // Copies under a name of the test's choosing, so that a good clip can stand behind an odd
    // name. A second copy to the same name replaces the first.
    std::string CopyClip(const std::string& clip, const std::string& name) const {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        fs::copy_file(Clip(clip), file, fs::copy_options::overwrite_existing);
        return file.string();
    }

private:
    fs::path path_;
};

class MediaDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel_.resize(1024, 768);
        panel_.show();
        device_.SetDisplay(&panel_);
    }

    // A failed open throws out of here and fails the test. Tests that expect a failure therefore
    // set the name and call Open themselves.
    void OpenFile(const std::string& path) {
        device_.SetFileName(path);
        device_.Open();
    }

    // What the surface paints, read from its pixels.
    int Shown() {
        VideoSurface* surface = device_.Surface();
        if (!surface || surface->Frame().isNull())
            return -1;
        return DecodeFrameNumber(ShownPicture(surface));
    }
    bool WaitShown(int frame) { return WaitUntil([&] { return Shown() == frame; }, 10000); }
    // How the lowest third of the picture combs: the moving pattern of
    // interlaced-bars.mpg; 0 on the other clips, black there or unmoving.
    double MovingBandComb() {
        const QImage shown = ShownPicture(device_.Surface());
        return test::CombRatio(shown, QRect(0, shown.height() * 2 / 3, shown.width(), shown.height() / 3));
    }
    // Woven, that band combs at 1.7; deinterlaced at 0.6.
    static constexpr double kCombed = 1.0;

    // Declared before the device, so it is destroyed after it, and the device still has its panel
    // while it closes.
    QWidget panel_;
    MediaDevice device_{MediaDevice::Options{.NullAudio = true}};
};

// --- Opening -----------------------------------------------------------------

struct ClipFacts {
    const char* name;
    // Also the length the device must report. Frames are numbered from 0, so a clip of 100 ends on
    // frame 99 and position 100 is its end.
    int frames;
    int width;
    int height;
};

const ClipFacts kVideoClips[] = {
    {"clip320.avi", 100, 320, 240},
    {"clip320.mpg", 100, 320, 240},
    {"video-only.avi", 100, 320, 240},
    {"clip640.avi", 250, 640, 480},
    // Interlaced MPEG-2, through the deinterlacer.
    {"interlaced-bars.mpg", 100, 720, 576},
};

TEST_F(MediaDeviceTest, OpensEachClipStoppedAtZeroWithItsFrameCountAndPictureSize) {
    // Nothing is closed between the clips, so each open after the first also has to replace the
    // clip before it.
    for (const ClipFacts& clip : kVideoClips) {
        SCOPED_TRACE(clip.name);
        OpenFile(Clip(clip.name));
        EXPECT_TRUE(device_.IsOpen());
        EXPECT_TRUE(device_.HasVideo());
        EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
        EXPECT_TRUE(device_.EnginePaused());
        EXPECT_EQ(device_.Position(), 0);
        EXPECT_EQ(device_.Length(), clip.frames);

        // Values no clip can have, so a call that left the rectangle alone would be noticed.
        DisplayRect rect{-1, -1, -1, -1};
        device_.ReadDisplayRect(rect);
        EXPECT_TRUE(SameRect(rect, DisplayRect{0, 0, clip.width, clip.height}));
        VideoSurface* surface = device_.Surface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->parentWidget(), &panel_);
        EXPECT_EQ(surface->geometry(), QRect(0, 0, clip.width, clip.height));
        EXPECT_TRUE(surface->isVisible());

        // Frame 0 is all black bars: a frame of the clip's size must be there.
        EXPECT_TRUE(WaitUntil([&] {
            return surface->Frame().size() == QSize(clip.width, clip.height) && Shown() == 0;
        }));
        EXPECT_EQ(device_.Position(), 0);  // still standing once the engine has reported
        EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    }
}

TEST_F(MediaDeviceTest, OpeningASecondFileWhileTheFirstPlaysLeavesTheNewOneStoppedAtZero) {
    OpenFile(Clip("clip320.avi"));
    device_.Play();
    // Makes sure the first clip really runs before it is replaced; otherwise the engine might not
    // have started and the test would show little.
    ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 10; }));

    OpenFile(Clip("clip640.avi"));
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device_.EnginePaused());
    EXPECT_EQ(device_.Position(), 0);
    EXPECT_EQ(device_.Length(), 250);
    // The size tells the new picture from one left over: the first clip's frames are 320 by 240,
    // so its frame 0 would not pass.
    EXPECT_TRUE(WaitUntil([&] {
        return device_.Surface()->Frame().size() == QSize(640, 480) && Shown() == 0;
    }));
    EXPECT_EQ(device_.Position(), 0);
}

// Every further container the player claims, with the codecs usually found
// in it: one second, 25 frames where there is a picture. Each opens, stands
// on the frame a seek asks for and plays. Sound alone, and a picture whose
// container gives no frame rate (Theora in Ogg), count milliseconds.
TEST_F(MediaDeviceTest, EachClaimedContainerOpensSeeksAndPlays) {
    // Decides the unit of length and position and whether there is a picture to check. Sound
    // entries leave width and height at 0, which are then not used.
    enum Kind { Frames, PictureInMs, Sound };
    struct Container {
        const char* file;
        Kind kind;
        int width = 0;
        int height = 0;
    };
    const Container containers[] = {
        {"mpegts.ts", Frames, 320, 240},   {"mp4.mp4", Frames, 320, 240},
        {"quicktime.mov", Frames, 320, 240}, {"3gp.3gp", Frames, 176, 144},
        {"matroska.mkv", Frames, 320, 240}, {"webm.webm", Frames, 320, 240},
        {"asf.wmv", Frames, 320, 240},     {"flv.flv", Frames, 320, 240},
        {"ogg.ogv", PictureInMs, 320, 240}, {"mp2.mp2", Sound},
        {"wav.wav", Sound},                {"flac.flac", Sound},
        {"aac.aac", Sound},                {"vorbis.ogg", Sound},
    };
    for (const Container& c : containers) {
        SCOPED_TRACE(c.file);
        OpenFile(Clip(std::string("formats/") + c.file));
        ASSERT_TRUE(device_.IsOpen());
        EXPECT_EQ(device_.HasVideo(), c.kind != Sound);
        // Sound has no rectangle, so for it these odd values must come back untouched.
        DisplayRect rect{7, 8, 9, 10};
        device_.ReadDisplayRect(rect);
        EXPECT_TRUE(SameRect(rect, c.kind == Sound ? DisplayRect{7, 8, 9, 10}
                                                   : DisplayRect{0, 0, c.width, c.height}));
        // Containers without a frame count give it from their duration.
        const int length = device_.Length();
        // One second is 25 frames or 1000 milliseconds. The room around that is for lengths worked
        // out from the container's duration, which need not end exactly on a frame.
        EXPECT_GE(length, c.kind == Frames ? 25 : 990);
        EXPECT_LE(length, c.kind == Frames ? 28 : 1100);
        if (c.kind == Frames)
            for (int target : {12, 3, 20}) {
                // The targets go forward, back and forward again, so a container that can only be
                // read onwards would fail at 3.
                device_.SetPosition(target);
                EXPECT_TRUE(WaitShown(target)) << target << ": shows " << Shown();
            }
        if (c.kind == PictureInMs) {
            // At 25 frames a second a frame lasts 40 ms: frame 12 starts at 480 and frame 13 at
            // 520.
            device_.SetPosition(500);  // frame 13 is the first at or after it
            EXPECT_TRUE(WaitShown(13)) << "shows " << Shown();
        }
        // Back to the start first: after the seek to 20 the wait below for position 10 would hold
        // at once, without anything having played.
        device_.SetPosition(0);
        device_.Play();
        // Ten frames at 25 a second last 400 ms, so both units ask for the same stretch of
        // playing.
        const int moved = c.kind == Frames ? 10 : 400;
        EXPECT_TRUE(WaitUntil([&] {
            // A sound file paints nothing, so its frame is not asked for; Shown would stay at -1.
            return device_.Position() >= moved && (c.kind == Sound || Shown() >= 5);
        })) << "at " << device_.Position() << ", shows " << Shown();
        device_.Stop();
        EXPECT_EQ(device_.LastError(), "");
    }
}

// --- Exact seeks ---------------------------------------------------------------

// Around keyframes (every 25 frames), on B-frames of the MPEG-1 clip (1, 2,
// 26, 27), both ends, and the length itself, which shows the last frame.
std::vector<int> SeekTargets(int n) {
    // Targets jump back and forth instead of rising, so a seek cannot succeed just by playing on
    // from the last one. The length n itself is a valid target. Clips must be longer than 88
    // frames for the fixed numbers to fit.
    return {37, 24, 25, 26, n - 1, 0, n, 50, 73, 12, 1, 2, 49, 51, 88, 63, 5, n - 2, 27, 74};
}

TEST_F(MediaDeviceTest, ExactSeeksStandOnTheFrameAndShowIt) {
    for (const ClipFacts& clip : kVideoClips) {
        SCOPED_TRACE(clip.name);
        OpenFile(Clip(clip.name));
        ASSERT_EQ(device_.Length(), clip.frames);
        for (int target : SeekTargets(clip.frames)) {
            SCOPED_TRACE(target);
            device_.SetPosition(target);
            // At once, before the engine's change notices are handled.
            EXPECT_EQ(device_.Position(), target);
            EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
            EXPECT_TRUE(device_.EnginePaused());
            // For a clip of 100, target 100 has no frame of its own and shows 99, while the
            // position must still read 100 afterwards.
            EXPECT_TRUE(WaitShown(std::min(target, clip.frames - 1))) << "shows " << Shown();
            // Read again once the frame is painted: reports from the engine that arrive in between
            // must not shift the position.
            EXPECT_EQ(device_.Position(), target);
            EXPECT_EQ(device_.LastError(), "");
        }
    }
}

// A render that runs long (a large picture on a busy machine) lets the engine
// make the next frame its current one unseen: a seek still shows its frame.
TEST_F(MediaDeviceTest, ASeekShowsItsFrameAfterARenderThatRanLong) {
    OpenFile(Clip("clip320.avi"));
    ASSERT_TRUE(WaitShown(0));
    device_.SetSlowRenderForTest(1500);
    for (int target : {10, 20, 30}) {
        SCOPED_TRACE(target);
        device_.SetPosition(target);
        EXPECT_TRUE(WaitShown(target)) << "shows " << Shown() << ", the engine dropped "
                                       << device_.EnginePropertyForTest("frame-drop-count");
    }
    device_.SetSlowRenderForTest(0);
}

// A large picture is decoded with frames queued ahead: exact seeks still
// stand on the frame asked for and show it.
TEST_F(MediaDeviceTest, ExactSeeksHoldForALargePictureToo) {
    OpenFile(Clip("fit-1920x1080.avi"));
    const int n = device_.Length();
    // Keeps the targets below within the clip and apart from each other: with 21 frames they would
    // be 10, 3, 20, 11 and 0.
    ASSERT_GT(n, 20);
    // At its natural size the picture would not fit the panel. A quarter of each side keeps the
    // proportions and leaves the whole of it readable.
    device_.SetDisplayRect(DisplayRect{0, 0, 480, 270});
    for (int target : {n / 2, 3, n - 1, 11, 0}) {
        SCOPED_TRACE(target);
        device_.SetPosition(target);
        EXPECT_EQ(device_.Position(), target);
        EXPECT_TRUE(WaitShown(target)) << "shows " << Shown();
    }
    device_.Play();
    ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 8; }));
    device_.Pause();
    // Both sides are read anew on each try, because a frame already under way may still be painted
    // after the pause.
    EXPECT_TRUE(WaitUntil([&] { return Shown() == device_.Position(); }))
        << "shows " << Shown() << " at " << device_.Position();
}

// Deep HEVC is cut to 8 bits before the screen; the cut must keep every
// picture of these kinds playing and showing the frame asked for.
TEST_F(MediaDeviceTest, DeepAndFullChromaHevcSeeksAndPlays) {
    for (const char* file : {"hevc10-420.mkv", "hevc10-422.mkv", "hevc-444.mkv"}) {
        SCOPED_TRACE(file);
        OpenFile(Clip(std::string("formats/") + file));
        ASSERT_TRUE(device_.IsOpen());
        DisplayRect rect{-1, -1, -1, -1};
        device_.ReadDisplayRect(rect);
        // The rectangle must have the clip's full size although its pixels are converted on the
        // way to the screen.
        EXPECT_TRUE(SameRect(rect, DisplayRect{0, 0, 800, 600}));
        for (int target : {12, 3, 20}) {
            device_.SetPosition(target);
            EXPECT_TRUE(WaitShown(target)) << target << ": shows " << Shown();
        }
        // The last target was 20, which would meet the wait for position 10 before any playing.
        device_.SetPosition(0);
        device_.Play();
        EXPECT_TRUE(WaitUntil([&] { return device_.Position() >= 10 && Shown() >= 5; }))
            << "at " << device_.Position() << ", shows " << Shown();
        device_.Stop();
        EXPECT_EQ(device_.LastError(), "");
    }
}

// What the device hands the engine for a deep picture above PAL size: the
// decoder gives the file's own depth, the filters cut it to 8 bits in the
// same chroma layout, and an 8-bit picture passes untouched.
TEST_F(MediaDeviceTest, DeepPicturesReachTheRendererAsEightBitsInTheirOwnChroma) {
    struct Case {
        const char* file;
        const char* decoded;
        const char* shown;
    };
    for (const Case& c : {Case{"hevc10-420.mkv", "yuv420p10", "yuv420p"}, Case{"hevc10-422.mkv", "yuv422p10", "yuv422p"},
                          Case{"hevc-444.mkv", "yuv444p", "yuv444p"}}) {
        SCOPED_TRACE(c.file);
        OpenFile(Clip(std::string("formats/") + c.file));
        ASSERT_TRUE(device_.IsOpen());
        // The engine's own spelling of the list it took.
        EXPECT_TRUE(device_.EnginePropertyForTest("vf").starts_with("@depth:lavfi="))
            << "the engine refused the filters, or was given none: " << device_.EnginePropertyForTest("vf");
        ASSERT_TRUE(WaitUntil([&] { return !device_.EnginePropertyForTest("video-out-params/pixelformat").empty(); }))
            << "no picture reached the renderer";
        EXPECT_EQ(device_.EnginePropertyForTest("video-dec-params/pixelformat"), c.decoded);
        EXPECT_EQ(device_.EnginePropertyForTest("video-out-params/pixelformat"), c.shown);
    }
}

// The decoder's threads come from the cores the process may run on, asked
// at each open: pinned to one core, a 1080p file that takes two threads on
// more cores gets one.
TEST_F(MediaDeviceTest, DecoderThreadsFollowTheCoresTheProcessMayUseAtEachOpen) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "the process may use one core only; nothing to narrow";
    OpenFile(Clip("fit-1920x1080.avi"));
    EXPECT_EQ(device_.EnginePropertyForTest("vd-lavc-threads"), "2");

    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // The opening thread's affinity is what the device reads; given back at once.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    OpenFile(Clip("fit-1920x1080.avi"));
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(device_.EnginePropertyForTest("vd-lavc-threads"), "1");
    EXPECT_TRUE(WaitShown(0)) << "shows " << Shown();
}

TEST_F(MediaDeviceTest, ASeekWhilePlayingEndsPlaybackOnThatFrame) {
    OpenFile(Clip("clip320.avi"));
    device_.Play();
    ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 5; }));
    device_.SetPosition(60);
    // A seek leaves the device stopped, not paused, so a Pause after it does not resume playing;
    // Play is needed.
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device_.EnginePaused());
    EXPECT_EQ(device_.Position(), 60);
    EXPECT_TRUE(WaitShown(60));
    // Read a second time because the playback that was cut off could still report a later position
    // while the frame is on its way.
    EXPECT_EQ(device_.Position(), 60);
}

// --- Playing ---------------------------------------------------------------------

class PlayToEndTest : public MediaDeviceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayToEndTest, ReadsExactlyTheLengthAtTheEndAndThePlayAfterStartsAtZero) {
    OpenFile(Clip(GetParam()));
    const int n = device_.Length();
    device_.Play();
    EXPECT_EQ(device_.Mode(), MediaMode::Playing);
    EXPECT_FALSE(device_.EnginePaused());

    // The positions are sampled on each try of the wait. The end is kept out of the highest one,
    // so that it shows how far ordinary playing was seen to run.
    int last = 0, highestBeforeEnd = 0;
    bool monotonic = true;
    ASSERT_TRUE(WaitUntil([&] {
        const int position = device_.Position();
        // Once false it stays false, so a single step backwards anywhere in the run is enough to
        // fail.
        monotonic = monotonic && position >= last;
        last = position;
        if (position != n)
            highestBeforeEnd = std::max(highestBeforeEnd, position);
        return position == n;
    }));
    EXPECT_TRUE(monotonic);
    // The range for a clip of 100 is 90 to 99. A jump from the middle straight to the end would
    // leave the highest position too low, and one past the end would be too high.
    EXPECT_LE(highestBeforeEnd, n - 1);
    EXPECT_GE(highestBeforeEnd, n - 10);  // the positions ran up to the end
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    // At the end the position is n but the picture is the last frame, n - 1, just as after a seek
    // to the length.
    EXPECT_TRUE(WaitShown(n - 1));
    EXPECT_EQ(device_.Position(), n);  // and stays there

    // Play from the end starts over: the position read is the engine's own,
    // so it may already have moved on from 0, but never from the end.
    device_.Play();
    EXPECT_EQ(device_.Mode(), MediaMode::Playing);
    // Some frames may pass before the read, hence a limit and not 0: below 90 for a clip of 100,
    // which a device still standing at its end would fail.
    EXPECT_LT(device_.Position(), n - 10);
    EXPECT_TRUE(WaitUntil([&] { return device_.Position() >= 10; }));
    // Checked again after ten positions, in case an old end position is reported late.
    EXPECT_LT(device_.Position(), n - 10);
    const int shown = Shown();
    EXPECT_GE(shown, 0);
    EXPECT_LT(shown, n - 10);
}

// The end reached with nobody asking for the position: the device says so
// itself, for a reader that rests until something changes.
TEST_P(PlayToEndTest, TheDeviceTellsOfTheEndItReachesByItself) {
    OpenFile(Clip(GetParam()));
    std::vector<MediaMode> told;
    QObject::connect(&device_, &MediaDevice::EngineChanged, &device_, [&] { told.push_back(device_.Mode()); });
    device_.Play();
    ASSERT_TRUE(WaitUntil([&] { return device_.Mode() == MediaMode::Stopped; }));
    EXPECT_NE(std::find(told.begin(), told.end(), MediaMode::Stopped), told.end())
        << "the device stopped at the end without a word";
    EXPECT_EQ(device_.CachedPosition(), device_.Length());
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayToEndTest, ::testing::Values("video-only.avi", "clip320.mpg"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "video-only.avi" becomes "video_only_avi".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(MediaDeviceTest, PauseTogglesByTheDevicesOwnMode) {
    OpenFile(Clip("clip320.avi"));

    // Stopped is a paused engine too; a toggle must send nothing.
    device_.Pause();
    // The engine is paused in both states, so its flag alone cannot tell them apart. The device
    // must go by its own mode, or this call would start the clip.
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device_.EnginePaused());

    device_.Play();
    EXPECT_EQ(device_.Mode(), MediaMode::Playing);
    ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 10; }));

    device_.Pause();
    EXPECT_EQ(device_.Mode(), MediaMode::Paused);
    EXPECT_TRUE(device_.EnginePaused());
    // Taken right after the pause and compared again below, once the picture has settled, to show
    // that nothing moved in between.
    const int paused = device_.Position();
    // A frame already on its way may still be painted; once settled the
    // picture is the frame the position names, and the position has not moved.
    EXPECT_TRUE(WaitUntil([&] { return Shown() == device_.Position(); })) << "shows " << Shown();
    EXPECT_EQ(Shown(), paused);
    EXPECT_EQ(device_.Position(), paused);

    // Pause on a paused device resumes it. The wait for five more positions shows that it goes on
    // from where it stood.
    device_.Pause();
    EXPECT_EQ(device_.Mode(), MediaMode::Playing);
    EXPECT_FALSE(device_.EnginePaused());
    EXPECT_TRUE(WaitUntil([&] { return device_.Position() >= paused + 5; }));

    device_.Stop();
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device_.EnginePaused());
    const int stopped = device_.Position();
    // Shows that Stop keeps the place that playing had reached and does not go back to the start
    // or to the earlier pause.
    EXPECT_GT(stopped, paused);
    // Called twice and checked each time: a toggle that wrongly resumed on the first call and
    // paused on the second would look right if only the end were checked.
    for (int i = 0; i < 2; ++i) {
        device_.Pause();
        EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
        EXPECT_TRUE(device_.EnginePaused());
        EXPECT_EQ(device_.Position(), stopped);
    }

    // A seek also ends in the stopped state, so a Pause after it must do nothing either and leave
    // frame 40 standing.
    device_.SetPosition(40);
    device_.Pause();
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
    EXPECT_TRUE(device_.EnginePaused());
    EXPECT_TRUE(WaitShown(40));
    EXPECT_EQ(device_.Position(), 40);
    EXPECT_EQ(device_.LastError(), "");
}

// Frame steps while paused: each shows its frame and stays paused, within
// the file's first and last frames; none while stopped or playing.
// Both 100 frames of MPEG with B-frames, where a step back is an exact seek;
// the interlaced one through the deinterlacer, which needs the frame after
// the one it shows.
TEST_F(MediaDeviceTest, FrameStepsStayPausedAndWithinTheFile) {
    for (const char* clip : {"clip320.mpg", "interlaced-bars.mpg"}) {
        SCOPED_TRACE(clip);
        OpenFile(Clip(clip));
        EXPECT_FALSE(device_.StepFrame(1));   // stopped
        device_.Play();
        EXPECT_FALSE(device_.StepFrame(1));   // playing
        ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 2; }));
        device_.Pause();
        int at = device_.Position();
        ASSERT_LT(at, 90);
        for (const int frames : {1, 1, -1, 3, -2}) {
            at += frames;
            EXPECT_TRUE(device_.StepFrame(frames)) << frames;
            EXPECT_EQ(device_.Mode(), MediaMode::Paused);
            EXPECT_TRUE(device_.EnginePaused());
            EXPECT_EQ(device_.Position(), at);
            EXPECT_TRUE(WaitShown(at)) << "shows " << Shown() << " for " << at;
            EXPECT_LT(MovingBandComb(), kCombed) << "the frame after the step is woven";
        }
        while (device_.Position() > 0) ASSERT_TRUE(device_.StepFrame(-1));
        EXPECT_FALSE(device_.StepFrame(-1));
        EXPECT_TRUE(WaitShown(0));
        EXPECT_TRUE(device_.StepFrame(98));
        EXPECT_TRUE(WaitShown(98));
        EXPECT_TRUE(device_.StepFrame(5));   // as far as the last frame
        EXPECT_EQ(device_.Position(), 99);
        EXPECT_FALSE(device_.StepFrame(1));
        EXPECT_EQ(device_.Mode(), MediaMode::Paused);
        EXPECT_TRUE(WaitShown(99));
        EXPECT_LT(MovingBandComb(), kCombed) << "the last frame is woven";
        device_.Pause();
        EXPECT_TRUE(WaitUntil([&] { return device_.Position() == 100; }));   // plays out to the end
        EXPECT_EQ(device_.LastError(), "");
    }
}

// Sound and speed set before the first open hold for it and for the next.
TEST_F(MediaDeviceTest, SoundAndSpeedAreTheDevicesAcrossFiles) {
    device_.SetMuted(true);
    device_.SetSpeed(1.5);
    OpenFile(Clip("clip320.avi"));
    EXPECT_TRUE(device_.Muted());
    EXPECT_DOUBLE_EQ(device_.Speed(), 1.5);
    for (const auto& [asked, got] : {std::pair{0.1, 0.5}, {9.0, 2.0}, {std::nan(""), 2.0}, {0.75, 0.75}}) {
        device_.SetSpeed(asked);
        EXPECT_DOUBLE_EQ(device_.Speed(), got) << asked;
    }
    // Positions go at the speed: 0.75 times 25 frames a second.
    device_.Play();
    ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 1; }));
    QElapsedTimer clock;
    clock.start();
    const int from = device_.Position();
    ASSERT_TRUE(WaitUntil([&] { return clock.elapsed() >= 1500; }));
    const double rate = (device_.Position() - from) * 1000.0 / clock.elapsed();
    EXPECT_GT(rate, 0.75 * 25 * 0.7) << rate;
    EXPECT_LT(rate, 0.75 * 25 * 1.3) << rate;
    OpenFile(Clip("clip320.mpg"));
    EXPECT_DOUBLE_EQ(device_.Speed(), 0.75);
    EXPECT_TRUE(device_.Muted());
    device_.SetMuted(false);
    device_.SetSpeed(1.0);
}

// --- Failures ------------------------------------------------------------------

TEST_F(MediaDeviceTest, EachBrokenInputRaisesOneClearErrorAndLeavesNoDeviceOpen) {
    TempDir temp;
    const std::string fifo = (temp.Path() / "fifo.avi").string();
    // A plain open of a pipe for reading waits until someone writes, and nobody does here. The
    // device has to recognise it beforehand, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string path;
        std::string cause;
    };
    const std::string notMedia = "это не видео- или аудиофайл, либо его формат не поддерживается";
    const Case cases[] = {
        {Clip("missing.avi"), "файл не найден"},
        {Clip("empty.avi"), "файл пуст"},
        {Clip("text.avi"), notMedia},
        {Clip("truncated.avi"), notMedia},
        {Clip("directory.avi"), "это папка, а не файл"},
        {Clip("edl.avi"), notMedia},
        {Clip("m3u.avi"), notMedia},
        {fifo, "это не обычный файл"},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.path);
        // Each case starts from an open clip, so the checks below show that it is gone and not
        // merely that nothing was ever open.
        OpenFile(Clip("clip320.avi"));  // a failed open closes this one
        ASSERT_TRUE(device_.IsOpen());
        device_.SetFileName(broken.path);
        int raised = 0;
        std::string message;
        try {
            device_.Open();
        } catch (const EMCIDeviceError& e) {
            ++raised;
            message = e.what();
        }
        EXPECT_EQ(raised, 1);
        // The whole message is compared, with the path exactly as it was set and the cause for
        // this kind of input.
        EXPECT_EQ(message, "Не удаётся открыть файл «" + broken.path + "»: " + broken.cause);
        EXPECT_FALSE(device_.IsOpen());
        EXPECT_EQ(device_.Mode(), MediaMode::NotReady);
        EXPECT_EQ(device_.Position(), 0);
        EXPECT_EQ(NoDeviceError([&] { device_.Length(); }), "No MCI device open");
        // The surface outlives the failed open; it is only hidden, so the last picture of the
        // earlier clip does not stay on the panel.
        EXPECT_FALSE(device_.Surface()->isVisible());
    }
}

TEST_F(MediaDeviceTest, AFileWithoutReadPermissionIsRefused) {
    TempDir temp;
    // Only the file's own mode refuses: the folder and a readable twin let the other user in.
    fs::permissions(temp.Path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    const std::string readable = temp.CopyClip("clip320.avi", "readable.avi");
    fs::permissions(readable, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string path = temp.CopyClip("clip320.avi", "locked.avi");
    // Done before the change of user below, since only the owner may change the mode. With no
    // rights left, the file can still be deleted, because that depends on its folder.
    fs::permissions(path, fs::perms::none);
    // Declared after temp, so it is destroyed before the folder is removed.
    test::OtherUser other;
    if (!other.Active())
        GTEST_SKIP() << "cannot open as a user other than root, who reads every file";
    OpenFile(readable);
    EXPECT_TRUE(device_.IsOpen());
    EXPECT_EQ(device_.Length(), 100);
    device_.SetFileName(path);
    EXPECT_EQ(NoDeviceError([&] { device_.Open(); }),
              "Не удаётся открыть файл «" + path + "»: нет доступа к файлу");
    EXPECT_FALSE(device_.IsOpen());
}

TEST_F(MediaDeviceTest, EveryOperationWithoutADeviceSaysNoMciDeviceOpen) {
    // The calls refer to the fixture's device and run later, so one list serves for both rounds,
    // before and after a clip was open.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"Length", [&] { device_.Length(); }},
        {"SetPosition", [&] { device_.SetPosition(10); }},
        {"Play", [&] { device_.Play(); }},
        {"Pause", [&] { device_.Pause(); }},
        {"Stop", [&] { device_.Stop(); }},
    };
    for (const char* when : {"before any open", "after a close"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "after a close") {
            OpenFile(Clip("clip320.avi"));
            // The close comes while the clip plays, the harder case: playback must not leave an
            // error or a position behind.
            device_.Play();
            device_.Close();
            EXPECT_EQ(device_.LastError(), "");
        }
        for (const auto& [name, call] : operations)
            EXPECT_EQ(NoDeviceError(call), "No MCI device open") << name;
        // Reading the state does not throw, unlike the operations above. It gives plain answers:
        // position 0, not ready, not open, no video.
        EXPECT_EQ(device_.Position(), 0);
        EXPECT_EQ(device_.Mode(), MediaMode::NotReady);
        EXPECT_FALSE(device_.IsOpen());
        EXPECT_FALSE(device_.HasVideo());
        DisplayRect rect{7, 8, 9, 10};
        // Without a picture the rectangle is neither stored nor given back, and neither call
        // throws.
        device_.SetDisplayRect(DisplayRect{0, 0, 100, 100});
        device_.ReadDisplayRect(rect);
        EXPECT_TRUE(SameRect(rect, DisplayRect{7, 8, 9, 10}));
        EXPECT_FALSE(device_.Surface()->isVisible());
        device_.SetTimeFormat(TimeFormat::Milliseconds);
        // In the second round the device has already been closed once, so this also shows that
        // closing again does nothing bad.
        EXPECT_NO_THROW(device_.Close());
    }
}

// --- Only local files ----------------------------------------------------------

TEST_F(MediaDeviceTest, ProtocolLikeNamesAreOpenedAsLocalFiles) {
    TempDir temp;
    const char* names[] = {"http://x/clip.avi", "edl://clip.avi", "lavfi://clip.avi",
                           "memory://clip.avi", "av://lavfi:clip.avi", "file://clip.avi", "-"};
    for (const char* name : names)
        temp.CopyClip("video-only.avi", name);
    // The names are opened as relative paths, so the working folder must be the one that holds the
    // copies.
    CurrentDir inside(temp.Path());

    for (const char* name : names) {
        SCOPED_TRACE(name);
        OpenFile(name);
        // The copied clip has 100 frames, so the length shows that this file was opened and not
        // something the prefix might stand for.
        EXPECT_EQ(device_.Length(), 100);
        EXPECT_TRUE(device_.HasVideo());
        EXPECT_TRUE(WaitUntil([&] { return Shown() == 0; }));
    }
    OpenFile("http://x/clip.avi");
    device_.Play();
    EXPECT_TRUE(WaitUntil([&] { return device_.Position() >= 10 && Shown() >= 5; }));
}

TEST_F(MediaDeviceTest, ProtocolLikeNamesWithoutSuchAFileAreNotFound) {
    Listener listener;
    TempDir temp;
    CurrentDir inside(temp.Path());
    // The address points at a listener of the test's own, so an attempt to fetch it would be
    // counted and would not leave the machine.
    const std::string port = std::to_string(listener.Port());
    // Those built with Clip end in the path of a real clip, so an engine that understood the
    // prefix would open it and the test would fail.
    const std::string names[] = {
        "memory://hello",
        "av://lavfi:testsrc",
        "lavfi://sine",
        "http://127.0.0.1:" + port + "/clip.avi",
        "edl://" + Clip("clip320.avi"),
        "file://" + Clip("clip320.avi"),
        "-",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        device_.SetFileName(name);
        // The device reports a relative name as a full path, so the expected text is joined to the
        // working folder.
        EXPECT_EQ(NoDeviceError([&] { device_.Open(); }),
                  "Не удаётся открыть файл «" + (temp.Path() / name).string() +
                      "»: файл не найден");
        EXPECT_FALSE(device_.IsOpen());
    }
    EXPECT_EQ(listener.Accepted(), 0);
}

TEST_F(MediaDeviceTest, ReferencesInsideAFileAreNeverFollowed) {
    Listener listener;
    TempDir temp;
    const std::string target = temp.CopyClip("clip320.avi", "target.avi");
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/clip.avi";
    // Each text refers to the clip beside it, to the listener's address or to both, in the form of
    // a different list or description format. The names mostly end in .avi, so the engine has to
    // judge them by their content.
    const std::pair<const char*, std::string> texts[] = {
        {"edl-file.avi", "# mpv EDL v0\n" + target + "\n"},
        {"edl-url.avi", "# mpv EDL v0\n" + url + "\n"},
        {"m3u.avi", "#EXTM3U\n#EXTINF:4,clip\n" + url + "\n" + target + "\n"},
        {"hls-url.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n" + url +
                            "\n#EXT-X-ENDLIST\n"},
        {"hls-file.avi", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n" + target +
                             "\n#EXT-X-ENDLIST\n"},
        {"pls.avi", "[playlist]\nFile1=" + url + "\nFile2=" + target + "\nNumberOfEntries=2\n"},
        {"concat.avi", "ffconcat version 1.0\nfile '" + target + "'\nfile '" + url + "'\n"},
        {"sdp.avi", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=clip\nc=IN IP4 127.0.0.1\nt=0 0\n"
                    "m=video " + std::to_string(listener.Port()) + " RTP/AVP 96\n"
                    "a=rtpmap:96 MP4V-ES/90000\n"},
        // The concatenation script's safe names: relative, beside it or below.
        {"concat-beside.avi", "ffconcat version 1.0\nfile target.avi\n"},
        {"concat-self.avi", "ffconcat version 1.0\nfile concat-self.avi\n"},
        {"concat-hls.avi", "ffconcat version 1.0\nfile lists/list.m3u8\n"},
        {"lists/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n../target.avi\n"
                            "#EXT-X-ENDLIST\n"},
        {"dash.avi", "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                     "type=\"static\" mediaPresentationDuration=\"PT4S\"><Period><AdaptationSet>"
                     "<Representation id=\"1\" bandwidth=\"1000\" mimeType=\"video/x-msvideo\">"
                     "<BaseURL>target.avi</BaseURL></Representation></AdaptationSet></Period></MPD>\n"},
    };
    // Collects what will be opened: the written texts, including the inner list that
    // concat-hls.avi refers to, and then the two pictures.
    std::vector<std::string> paths;
    for (const auto& [name, text] : texts)
        paths.push_back(temp.Write(name, text));
    // A picture is no container the player claims, by its name or its bytes.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const char* name : {"picture.png", "picture.avi"}) {
        paths.push_back((temp.Path() / name).string());
        ASSERT_TRUE(picture.save(QString::fromStdString(paths.back()), "PNG"));
    }
    // Made after the files are written, so that copying the target does not count as an open.
    OpenWatch watch(target);

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        device_.SetFileName(path);
        const std::string message = NoDeviceError([&] { device_.Open(); });
        // Compares only the start of the message: rfind with position 0 finds the text there or
        // nowhere. The cause after the colon may differ between the formats.
        EXPECT_EQ(message.rfind("Не удаётся открыть файл «" + path + "»: ", 0), 0u) << message;
        EXPECT_FALSE(device_.IsOpen());
        // Counted after each file and not once at the end, so the trace names the one whose
        // reference was followed.
        EXPECT_EQ(watch.Opens(), 0);
        EXPECT_EQ(listener.Accepted(), 0);
    }

    // The watch and the listener do see an open and a connection.
    OpenFile(target);
    EXPECT_GE(watch.Opens(), 1);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(listener.Port()));
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(WaitUntil([&] { return listener.Accepted() == 1; }));
    ::close(client);
}

// Folders laid out as a DVD or a Blu-ray disc, with a playable title on
// them: the engine would open one by its folder or by its index file. The
// folder is no file, and the index file is no media: nothing else on the
// disc is opened.
TEST_F(MediaDeviceTest, DiscFoldersAndTheirIndexFilesAreNotOpenedAsDiscs) {
    TempDir temp;
    // Pads the signature with zero bytes to 2048: the 12 characters of "DVDVIDEO-VMG" get 2036.
    // The signature must not be longer than that, as the subtraction is unsigned and would wrap.
    const auto signed_ = [](const std::string& signature) {
        return signature + std::string(2048 - signature.size(), '\0');
    };
    const std::string ifo = temp.Write("dvd/VIDEO_TS/VIDEO_TS.IFO", signed_("DVDVIDEO-VMG"));
    temp.Write("dvd/VIDEO_TS/VIDEO_TS.BUP", signed_("DVDVIDEO-VMG"));
    temp.Write("dvd/VIDEO_TS/VTS_01_0.IFO", signed_("DVDVIDEO-VTS"));
    temp.CopyClip("clip320.mpg", "dvd/VIDEO_TS/VTS_01_1.VOB");
    const std::string movie = temp.Write("bd/BDMV/MovieObject.bdmv", signed_("MOBJ0200"));
    temp.Write("bd/BDMV/index.bdmv", signed_("INDX0200"));
    temp.CopyClip("formats/mpegts.ts", "bd/BDMV/STREAM/00000.m2ts");
    // The same disc once more in a folder named like a clip: the ending must not make the device
    // take it for a file.
    fs::create_directories(temp.Path() / "dvd.avi");
    fs::copy(temp.Path() / "dvd", temp.Path() / "dvd.avi", fs::copy_options::recursive);
    // Both watches start only when the trees are complete, so writing and copying them is not
    // counted.
    OpenWatch dvd((temp.Path() / "dvd/VIDEO_TS").string());
    OpenWatch bd((temp.Path() / "bd/BDMV").string());

    const std::string folder = "это папка, а не файл";
    const std::string notMedia = "это не видео- или аудиофайл, либо его формат не поддерживается";
    const std::pair<std::string, std::string> cases[] = {
        {(temp.Path() / "dvd").string(), folder},
        {(temp.Path() / "dvd.avi").string(), folder},
        {(temp.Path() / "dvd/VIDEO_TS").string(), folder},
        {(temp.Path() / "bd").string(), folder},
        {ifo, notMedia},
        {movie, notMedia},
    };
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(path);
        device_.SetFileName(path);
        EXPECT_EQ(NoDeviceError([&] { device_.Open(); }),
                  "Не удаётся открыть файл «" + path + "»: " + cause);
        EXPECT_FALSE(device_.IsOpen());
        // The index file itself has to be opened to be judged. Any other name seen here would mean
        // that the engine went on into the disc.
        for (const OpenWatch* watch : {&dvd, &bd})
            for (const std::string& name : watch->Opened())
                EXPECT_TRUE(name == "VIDEO_TS.IFO" || name == "MovieObject.bdmv") << name << " opened";
    }
}

// A list the engine expands ends the open with the engine gone on to the
// list's entries: the device must stop it there. The device's own options
// never let the engine read a list, so this test lets it.
TEST(MediaDeviceRedirect, AFailedOpenLeavesTheEngineWithNothingToPlay) {
    QWidget panel;
    panel.resize(640, 480);
    panel.show();
    MediaDevice device(MediaDevice::Options{.NullAudio = true});
    // Set before the first open, so that the engine starts with them.
    device.SetEngineOptionsForTest(
        {{"access-references", "yes"}, {"load-unsafe-playlists", "yes"}, {"demuxer", ""}});
    device.SetDisplay(&panel);
    TempDir temp;
    const std::string target = temp.CopyClip("clip320.avi", "target.avi");
    const std::string list = temp.Write("list.avi", "#EXTM3U\n#EXTINF:4,clip\n" + target + "\n");
    // In the second round the list is opened while the clip from the first is still open, so the
    // refusal is tried on a fresh engine and on one in use.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        device.SetFileName(list);
        EXPECT_EQ(NoDeviceError([&] { device.Open(); }),
                  "Не удаётся открыть файл «" + list + "»: это список файлов, а не видеофайл");
        EXPECT_FALSE(device.IsOpen());
        // The error alone is not enough: the engine could still be loading the list's entry behind
        // a device that reads as closed.
        EXPECT_TRUE(device.EngineIdle()) << "the engine went on to the list's entry";
        // The next open is the file asked for, and nothing else.
        device.SetFileName(Clip("video-only.avi"));
        device.Open();
        EXPECT_EQ(device.Length(), 100);
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_TRUE(device.EnginePaused());
    }
}

// --- Picture ---------------------------------------------------------------------

TEST_F(MediaDeviceTest, TheDisplayRectangleStretchesThePicture) {
    OpenFile(Clip("clip320.avi"));
    device_.SetPosition(5);  // bars 0 and 2 white
    ASSERT_TRUE(WaitShown(5));
    VideoSurface* surface = device_.Surface();
    // At the natural size x = 48 lies in bar 1, which is black.
    EXPECT_LT(qGray(ShownPicture(surface).pixel(48, 120)), 64);

    struct Case {
        DisplayRect rect;
        // Taken back to the natural width of 320, the points are 24, 16 and 30, all left of the 48
        // that lies in black bar 1. In the first case 48 * 320 / 640 = 24.
        int whiteX;  // in bar 0 only once stretched
    };
    const Case cases[] = {
        {{0, 0, 640, 240}, 48},
        {{10, 20, 160, 120}, 8},
        {{0, 0, 960, 720}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.Right);
        device_.SetDisplayRect(c.rect);
        DisplayRect read{};
        device_.ReadDisplayRect(read);
        EXPECT_TRUE(SameRect(read, c.rect));
        EXPECT_EQ(surface->parentWidget(), &panel_);
        EXPECT_EQ(surface->geometry(), QRect(c.rect.Left, c.rect.Top, c.rect.Right, c.rect.Bottom));
        // Rendered at the rectangle's size, so painting is 1:1.
        const QSize size(c.rect.Right, c.rect.Bottom);
        // The frame's size must match first; only then can the pixel positions below be trusted to
        // mean what the table says.
        ASSERT_TRUE(WaitUntil([&] { return surface->Frame().size() == size; }));
        // On X the window's new size and the frame drawn for it come by two
        // connections; a frame that reached the window before its resize is
        // drawn again on the exposure that follows.
        QImage shown;
        // The picture that passes is kept in shown, so the checks after the wait look at that same
        // image and not at a later one.
        EXPECT_TRUE(WaitUntil([&] {
            shown = ShownPicture(surface);
            return shown.size() == size && DecodeFrameNumber(shown) == 5;
        }));
        EXPECT_EQ(shown.size(), size);
        EXPECT_EQ(DecodeFrameNumber(shown), 5);
        EXPECT_GT(qGray(shown.pixel(c.whiteX, shown.height() / 2)), 192);
        // Changing the rectangle draws the frame again but must not move the clip.
        EXPECT_EQ(device_.Position(), 5);
    }

    // The next open puts the picture back at its natural size.
    OpenFile(Clip("clip320.avi"));
    EXPECT_EQ(surface->geometry(), QRect(0, 0, 320, 240));
    EXPECT_TRUE(WaitUntil([&] { return surface->Frame().size() == QSize(320, 240); }));
}

// On an X server the frames go from the render thread straight into a window
// of the surface's own; elsewhere the surface paints what it is handed.
TEST_F(MediaDeviceTest, FramesTakeTheDirectPathOnAnXServer) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    OpenFile(Clip("clip640.avi"));
    VideoSurface* surface = device_.Surface();
    // The two checks hold on either kind of platform: direct drawing and a native window of its
    // own go together, on X and nowhere else.
    EXPECT_EQ(surface->Direct(), x11);
    EXPECT_EQ(surface->testAttribute(Qt::WA_NativeWindow), x11);
    ORVO_NEED_X_SERVER();

    // Playing costs the GUI thread nothing per frame: no call is queued to
    // the device while frames go by.
    struct Counter : QObject {
        int calls = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // Calls queued from another thread arrive as MetaCall events, and the comparison adds
            // 1 for each. Returning false lets the event go on to the device.
            calls += event->type() == QEvent::MetaCall;
            return false;
        }
    } counter;
    device_.installEventFilter(&counter);
    // Opening has already painted, so the 50 frames are counted from here.
    const quint64 before = surface->PaintedCount();
    device_.Play();
    ASSERT_TRUE(WaitUntil([&] { return surface->PaintedCount() >= before + 50; }));
    device_.Pause();
    device_.removeEventFilter(&counter);
    // A few calls are allowed for starting and pausing; one per frame would give about 50.
    EXPECT_LT(counter.calls, 5) << "calls queued to the GUI thread for 50 frames";
    // Waits for the last frame handed over to be drawn as well, after which the two counts must be
    // equal.
    EXPECT_TRUE(WaitUntil([&] { return surface->FrameCount() == surface->PaintedCount(); }))
        << surface->FrameCount() << " frames put, " << surface->PaintedCount() << " drawn";
}

// A window laid over the picture and taken away again leaves the picture
// as it was, whether paused or stopped.
TEST_F(MediaDeviceTest, ThePictureComesBackWhenAWindowOverItGoes) {
    ORVO_NEED_X_SERVER();
    OpenFile(Clip("clip640.avi"));
    device_.SetPosition(37);
    ASSERT_TRUE(WaitShown(37));
    QWidget cover;
    // A window of its own without a frame, so its contents cover the panel's whole rectangle.
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    cover.setGeometry(panel_.geometry());
    // Mid grey is neither the black nor the white of the bars, so it cannot be read as a frame
    // number.
    cover.setStyleSheet("background: rgb(128, 128, 128)");
    cover.show();
    // Without this the last check could pass although the picture had never been hidden.
    ASSERT_TRUE(WaitUntil([&] { return Shown() == -1; })) << "the cover never hid the picture";
    cover.hide();
    EXPECT_TRUE(WaitShown(37));
    EXPECT_EQ(device_.Position(), 37);
}

// Qt makes a form's window anew when its kind changes and moves its
// children's windows into it: the picture comes along.
TEST_F(MediaDeviceTest, ThePictureFollowsTheSurfaceIntoAWindowMadeAnew) {
    OpenFile(Clip("clip640.avi"));
    device_.SetPosition(42);
    ASSERT_TRUE(WaitShown(42));
    panel_.setWindowFlags(panel_.windowFlags() | Qt::FramelessWindowHint);
    // Changing the flags hides the panel, so it has to be shown again.
    panel_.show();
    ASSERT_TRUE(WaitExposed(&panel_));
    EXPECT_TRUE(WaitShown(42));
    // Frame 42 alone could be an old picture carried over. A new seek shows that frames also reach
    // the window made anew.
    device_.SetPosition(7);
    EXPECT_TRUE(WaitShown(7));
}

TEST_F(MediaDeviceTest, SoundOnlyCountsMillisecondsAndHasNoRectangle) {
    OpenFile(Clip("audio-only.mp3"));
    EXPECT_TRUE(device_.IsOpen());
    EXPECT_FALSE(device_.HasVideo());
    const int length = device_.Length();
    EXPECT_GE(length, 4000);  // a 4 s tone, in milliseconds
    EXPECT_LE(length, 4100);
    EXPECT_EQ(device_.Position(), 0);

    DisplayRect rect{7, 8, 9, 10};
    device_.ReadDisplayRect(rect);
    EXPECT_TRUE(SameRect(rect, DisplayRect{7, 8, 9, 10}));
    // Accepted without an error but without effect: the read below must leave the odd values as
    // they are.
    device_.SetDisplayRect(DisplayRect{0, 0, 320, 240});
    device_.ReadDisplayRect(rect);
    EXPECT_TRUE(SameRect(rect, DisplayRect{7, 8, 9, 10}));
    EXPECT_FALSE(device_.Surface()->isVisible());

    device_.SetPosition(1500);
    EXPECT_EQ(device_.Position(), 1500);
    device_.Play();
    EXPECT_TRUE(WaitUntil([&] { return device_.Position() > 2000; }));
    // At the end the position equals the length exactly, in milliseconds as in frames, so no
    // tolerance is needed.
    EXPECT_TRUE(WaitUntil([&] { return device_.Position() == length; }));
    EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
}

// The end came unseen now and then, and the device played on at the last frame.
TEST_F(MediaDeviceTest, ASeekToTheLastFrameWhilePlayingThenPlayReachesTheEnd) {
    OpenFile(Clip("clip320.avi"));
    // The missed end depended on timing, so one good round proves little. Each round leaves the
    // clip at its end, from where Play starts over at 0.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        device_.Play();
        ASSERT_TRUE(WaitUntil([&] { return device_.Position() >= 3; }));
        // Frame 99 is the last of 100, so the Play that follows has a single frame to go and the
        // end comes almost at once.
        device_.SetPosition(99);
        device_.Play();
        ASSERT_TRUE(WaitUntil([&] { return device_.Position() == 100; }))
            << device_.Position() << ", mode " << int(device_.Mode());
    }
}

// Counted in milliseconds, a file's last picture lies before its length, and
// a seek past it may reach the engine's end without a word from the engine.
// On one core the engine's threads run after ours, which shows it each time.
TEST_F(MediaDeviceTest, APlayFromPastTheLastPictureReachesTheEnd) {
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    for (const char* file : {"formats/ogg.ogv", "formats/vorbis.ogg"}) {
        SCOPED_TRACE(file);
        OpenFile(Clip(file));
        const int n = device_.Length();
        ASSERT_GT(n, 100);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            device_.SetPosition(n - 5);
            device_.Play();
            EXPECT_TRUE(WaitUntil([&] { return device_.Position() == n; }))
                << device_.Position() << " of " << n << ", mode " << int(device_.Mode()) << ", engine at its end "
                << device_.EnginePropertyForTest("eof-reached");
            EXPECT_EQ(device_.Mode(), MediaMode::Stopped);
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST_F(MediaDeviceTest, AVolumeSetBeforeTheFirstOpenReachesTheEngineAndPositionsGoByTheFileRate) {
    EXPECT_DOUBLE_EQ(device_.UnitsPerSecond(), 1000.0);  // nothing open
    device_.SetVolume(0.3);
    EXPECT_DOUBLE_EQ(device_.Volume(), 0.3);
    OpenFile(Clip("clip320.avi"));
    EXPECT_DOUBLE_EQ(device_.Volume(), 0.3);  // the device's, given to the engine
    EXPECT_DOUBLE_EQ(device_.UnitsPerSecond(), 25.0);
    for (const auto& [asked, got] : {std::pair{2.0, 1.0}, {-1.0, 0.0}, {std::nan(""), 0.0}, {0.75, 0.75}}) {
        device_.SetVolume(asked);
        EXPECT_DOUBLE_EQ(device_.Volume(), got) << asked;
    }
    OpenFile(Clip("audio-only.mp3"));
    EXPECT_DOUBLE_EQ(device_.UnitsPerSecond(), 1000.0);  // sound counts milliseconds
    EXPECT_DOUBLE_EQ(device_.Volume(), 0.75);
}

// --- Lifetime ------------------------------------------------------------------

TEST(MediaDeviceLifetime, DestroyingADeviceThatPlaysClosesItAndRemovesTheSurface) {
    QWidget panel;
    panel.show();
    {
        // Lives only in the inner block, so it is destroyed while it plays and while the panel
        // still exists. The surface is the panel's child and has to be removed by the device.
        MediaDevice device(MediaDevice::Options{.NullAudio = true});
        device.SetDisplay(&panel);
        device.SetFileName(Clip("clip640.avi"));
        device.Open();
        device.Play();
        ASSERT_TRUE(WaitUntil([&] { return device.Position() >= 5; }));
    }
    EXPECT_TRUE(panel.findChildren<VideoSurface*>().isEmpty());
}

TEST(MediaDeviceLifetime, APanelDestroyedFirstTakesTheSurfaceAndANewPanelGetsOne) {
    MediaDevice device(MediaDevice::Options{.NullAudio = true});
    {
        // Destroyed before the device here. Qt deletes a widget's children with it, so the surface
        // goes too, without the device having asked.
        QWidget panel;
        device.SetDisplay(&panel);
        device.SetFileName(Clip("clip320.avi"));
        device.Open();
    }
    // The device must have noticed the deletion; a pointer kept from before would lead to freed
    // memory.
    EXPECT_EQ(device.Surface(), nullptr);
    QWidget panel;
    panel.show();
    device.SetDisplay(&panel);
    ASSERT_NE(device.Surface(), nullptr);
    EXPECT_EQ(device.Surface()->parentWidget(), &panel);
    // No new open is needed: the clip stayed open without a panel, and a seek must bring its frame
    // to the new surface.
    device.SetPosition(30);
    EXPECT_TRUE(WaitUntil([&] { return DecodeFrameNumber(ShownPicture(device.Surface())) == 30; }));
}

}  // namespace
}  // namespace orvo
