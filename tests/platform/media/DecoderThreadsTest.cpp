// The decoder's threads and queue, from the picture, its rate, its codec and
// the cores the process may use.
#include "platform/media/DecoderThreads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <sched.h>

namespace orvo {
namespace {

struct Case {
    const char* what;
    DecoderLoad load;
    DecoderChoice want;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class DecoderChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderChoiceTest, ThreadsAndQueue) {
    const DecoderChoice got = ChooseDecoder(GetParam().load);
    EXPECT_EQ(got.threads, GetParam().want.threads) << GetParam().what;
    EXPECT_EQ(got.queuedFrames, GetParam().want.queuedFrames) << GetParam().what;
    EXPECT_EQ(got.eightBitFirst, GetParam().want.eightBitFirst) << GetParam().what;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Pictures, DecoderChoiceTest,
    ::testing::Values(
        // Up to PAL size one thread keeps up, whatever the cores.
        Case{"PAL 25 on 15 cores", {720, 576, 25, "mpeg4", 15}, {1, 0}},
        Case{"640x480 on 1 core", {640, 480, 25, "h264", 1}, {1, 0}},
        Case{"PAL at 50 fps still one", {720, 576, 50, "h264", 4}, {1, 0}},
        // Just above PAL: two threads and the short queue; the heavier
        // decoders get half as long again.
        Case{"720x578", {720, 578, 25, "h264", 15}, {2, 4}},
        Case{"720p30", {1280, 720, 30, "h264", 15}, {2, 4}},
        Case{"1080p30", {1920, 1080, 30, "h264", 15}, {2, 4}},
        Case{"1080p coded as 1088 rows", {1920, 1088, 30, "h264", 15}, {2, 4}},
        Case{"1080p60", {1920, 1080, 60, "h264", 15}, {2, 4}},
        Case{"1080p60 HEVC", {1920, 1080, 60, "hevc", 15}, {3, 6, true}},
        Case{"1440p30", {2560, 1440, 30, "h264", 15}, {2, 5}},
        // 2160p: threads by the work, the queue by the picture.
        Case{"2160p30 H.264", {3840, 2160, 30, "h264", 15}, {4, 8}},
        Case{"2160p30 HEVC", {3840, 2160, 30, "hevc", 15}, {5, 12, true}},
        Case{"2160p30 AV1", {3840, 2160, 30, "av1", 15}, {5, 12, true}},
        Case{"1080p30 VP9", {1920, 1080, 30, "vp9", 15}, {2, 6, true}},
        Case{"2160p60 H.264, capped", {3840, 2160, 60, "h264", 15}, {8, 8}},
        Case{"8K30, capped", {7680, 4320, 30, "h264", 64}, {8, 8}},
        // Never more threads than the cores the process may use; short of
        // threads, a longer queue.
        Case{"2160p30 H.264 on 4 cores: not short", {3840, 2160, 30, "h264", 4}, {4, 8}},
        Case{"2160p30 HEVC on 4 cores", {3840, 2160, 30, "hevc", 4}, {4, 12, true}},
        Case{"2160p30 on 2 cores", {3840, 2160, 30, "h264", 2}, {2, 12}},
        Case{"1080p30 on 1 core", {1920, 1080, 30, "h264", 1}, {1, 6}},
        Case{"720p30 on 1 core", {1280, 720, 30, "h264", 1}, {1, 6}},
        Case{"cores unknown (0)", {1920, 1080, 30, "h264", 0}, {1, 6}},
        // What the container leaves out.
        Case{"rate unknown: as 30", {3840, 2160, 0, "h264", 15}, {4, 8}},
        Case{"rate not a number: as 30", {3840, 2160, kNaN, "h264", 15}, {4, 8}},
        Case{"rate infinite: as 30", {3840, 2160, HUGE_VAL, "h264", 15}, {4, 8}},
        Case{"codec unknown: as H.264", {3840, 2160, 30, "", 15}, {4, 8}},
        Case{"size unknown", {0, 0, 30, "h264", 15}, {2, 4}},
        Case{"size unknown on 1 core", {0, 1080, 30, "h264", 1}, {1, 4}},
        Case{"negative size", {-1920, 1080, 30, "h264", 15}, {2, 4}},
        Case{"huge size does not overflow", {1 << 30, 1 << 30, 1000, "hevc", 15}, {8, 12, true}},
        // The cut to 8 bits comes with the threads: none at PAL size, where
        // the conversion costs little, nor before the size is known.
        Case{"PAL HEVC: no cut", {720, 576, 25, "hevc", 4}, {1, 0}},
        Case{"size unknown HEVC: no cut", {0, 0, 30, "hevc", 15}, {2, 4}}));

// The cores are the process's own: what taskset gives, not the machine's.
TEST(UsableCores, FollowsTheAffinity) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&before));
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1);
}

}  // namespace
}  // namespace orvo
