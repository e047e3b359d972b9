// Decoding on the graphics chip is asked for by default. These machines have
// none: every file of the library must play exactly as the software decoder
// alone plays it, and a chip's decoder that is asked for and fails must leave
// the file playing in software.
#include "platform/media/MediaDevice.h"
#include "platform/media/VideoSurface.h"
#include "support/FrameCode.h"
#include "support/GuiTest.h"
#include "support/LibraryRows.h"
#include "support/SurfacePicture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvo {
namespace {

using test::FrameBars;
using test::LibraryRow;
using test::LibraryRows;
using test::ReadFrameBars;
using test::ShownPicture;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = test::kTimeoutMs) {
    return test::WaitFor(condition, timeoutMs);
}

// Where a render node is there, a chip may decode: the "none there" checks
// do not hold on such a machine.
bool MachineHasAChip() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ignored))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return std::filesystem::exists("/dev/nvidiactl", ignored);
}

// A device of its own on a panel of its own, with the engine options given.
using EngineOptions = std::vector<std::pair<std::string, std::string>>;

struct Player {
    explicit Player(EngineOptions engineOptions) {
        panel.resize(640, 480);
        panel.show();
        device.SetDisplay(&panel);
        device.SetEngineOptionsForTest(std::move(engineOptions));
    }
    void Open(const std::string& path) {
        device.SetFileName(path);
        device.Open();
    }
    FrameBars Shown() {
        VideoSurface* surface = device.Surface();
        return surface && !surface->Frame().isNull() ? ReadFrameBars(ShownPicture(surface)) : FrameBars{};
    }
    // Seeks to a position and waits until the frame it shows is up (-1: the
    // picture is too small for the bars, so until a picture is up); its bars.
    FrameBars SeekAndLook(int position, int shows) {
        device.SetPosition(position);
        FrameBars seen;
        WaitUntil([&] {
            seen = Shown();
            if (shows < 0)
                return device.Surface() && !device.Surface()->Frame().isNull();
            return seen.mask != 0 && (seen.value & seen.mask) == (shows & seen.mask);
        }, 3 * test::kTimeoutMs);  // an 8K exact seek on a loaded machine
        return seen;
    }
    // Plays the last frames: the position then reads exactly the length,
    // which is where the player's tick stops.
    // "" when it does, else what the device and the engine said then.
    std::string ReachesTheEnd() {
        const int n = device.Length();
        device.SetPosition(std::max(n - 5, 0));
        device.Play();
        std::string state;
        if (!WaitUntil([&] { return device.Position() == n; })) {
            state = "at " + std::to_string(device.Position()) + " of " + std::to_string(n) + ", mode " +
                    std::to_string(int(device.Mode()));
            for (const char* property : {"time-pos", "duration", "eof-reached", "pause", "core-idle", "idle-active"})
                state += std::string(", ") + property + " " + device.EnginePropertyForTest(property);
        }
        device.Stop();
        return state;
    }
    QWidget panel;
    MediaDevice device{MediaDevice::Options{.NullAudio = true}};
};

// The library's files with a picture that plays.
std::vector<LibraryRow> PlayingPictureRows() {
    std::vector<LibraryRow> rows;
    for (const LibraryRow& row : LibraryRows(ORVO_LIBRARY_DIR))
        if (row.outcome == "plays" && row.display != "-" && row.seek != "-")
            rows.push_back(row);
    return rows;
}

TEST(HardwareDecoding, TheLibraryHoldsItsPictures) {
    EXPECT_GT(PlayingPictureRows().size(), 50u) << "too few rows in " ORVO_LIBRARY_DIR "/rows.tsv";
}

// The decoding asked for by default against the software decoder alone, file
// by file: the same size, length and rate, the same frame after an exact
// seek, the same end; and on a machine without a chip, software it is.
class LibraryFile : public ::testing::TestWithParam<LibraryRow> {};

TEST_P(LibraryFile, AskedForWithNoChipPlaysAsTheSoftwareDecoderPlaysIt) {
    const LibraryRow& row = GetParam();
    SCOPED_TRACE(row.codec);
    Player asked(EngineOptions{});
    Player software(EngineOptions{{"hwdec", "no"}});
    const std::string path = ORVO_LIBRARY_DIR "/" + row.name;
    asked.Open(path);
    software.Open(path);
    // With no chip here, nothing shows a chip asked for but the engine's
    // option itself: that a chip would take the file is not checked here.
    EXPECT_EQ(asked.device.EnginePropertyForTest("hwdec"), "auto-copy-safe") << "the chip is not asked for";
    EXPECT_EQ(software.device.DecoderInUse(), "no");
    if (!MachineHasAChip()) {
        EXPECT_EQ(asked.device.DecoderInUse(), "no");
    }
    EXPECT_EQ(asked.device.Length(), software.device.Length());
    EXPECT_EQ(asked.device.UnitsPerSecond(), software.device.UnitsPerSecond());
    DisplayRect a{}, s{};
    asked.device.ReadDisplayRect(a);
    software.device.ReadDisplayRect(s);
    EXPECT_EQ(a.Right - a.Left, s.Right - s.Left);
    EXPECT_EQ(a.Bottom - a.Top, s.Bottom - s.Top);
    EXPECT_EQ(std::to_string(a.Right - a.Left) + "x" + std::to_string(a.Bottom - a.Top), row.display);

    const int position = std::stoi(row.seek), shows = row.shows == "-" ? -1 : std::stoi(row.shows);
    const FrameBars seenAsked = asked.SeekAndLook(position, shows),
                    seenSoftware = software.SeekAndLook(position, shows);
    if (shows >= 0) {  // a picture too small for the bars carries no code to compare
        EXPECT_EQ(seenAsked.mask, seenSoftware.mask);
        EXPECT_EQ(seenAsked.value, seenSoftware.value);
        EXPECT_NE(seenAsked.mask, 0) << "no frame code after a seek to " << position;
        EXPECT_EQ(seenAsked.value & seenAsked.mask, shows & seenAsked.mask) << "after a seek to " << position;
    }

    EXPECT_EQ(asked.ReachesTheEnd(), "");
    EXPECT_EQ(software.ReachesTheEnd(), "");
    EXPECT_EQ(asked.device.LastError(), "");
}

// One test a file, so the library can be shared out among runs.
INSTANTIATE_TEST_SUITE_P(Library, LibraryFile, ::testing::ValuesIn(PlayingPictureRows()),
                         [](const ::testing::TestParamInfo<LibraryRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Each chip's copy-back decoder the engine knows for this system, asked for
// by name where there is no such chip: the file opens and plays in software,
// H.264, deep HEVC (cut to 8 bits), turned HEVC and VP9 alike. Each fails at
// its start, before any frame, where the engine falls back to software
// whatever vd-lavc-software-fallback says: the hand-over of a chip that
// fails in the middle of a file needs a chip, and is not checked here.
class FailingChip : public ::testing::TestWithParam<const char*> {};

TEST_P(FailingChip, TheFileOpensAndPlaysInSoftware) {
    if (MachineHasAChip())
        GTEST_SKIP() << "this machine has a graphics chip";
    Player player(EngineOptions{{"hwdec", GetParam()}});
    for (const char* file : {"mp4-h264-high.mp4", "mp4-hevc-10bit.mp4", "mov-rotate-90.mov", "mp4-vp9.mp4"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(ORVO_LIBRARY_DIR "/") + file;
        ASSERT_TRUE(std::filesystem::exists(path));
        player.Open(path);
        EXPECT_EQ(player.device.EnginePropertyForTest("hwdec"), GetParam());
        EXPECT_EQ(player.device.DecoderInUse(), "no");
        const int n = player.device.Length();
        ASSERT_GT(n, 10);
        for (int frame : {n / 2, 3, n - 1}) {
            const FrameBars seen = player.SeekAndLook(frame, frame);
            EXPECT_TRUE(seen.mask != 0 && (seen.value & seen.mask) == (frame & seen.mask))
                << "after a seek to " << frame << ": " << seen.value;
        }
        EXPECT_EQ(player.ReachesTheEnd(), "");
        EXPECT_EQ(player.device.LastError(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(CopyBack, FailingChip,
                         ::testing::Values("vaapi-copy", "vdpau-copy", "nvdec-copy", "cuda-copy", "drm-copy"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace orvo
