#include "common/Geometry.h"

#include <gtest/gtest.h>

#include <climits>

using orvo::FitFullScreen;
using orvo::PanelFit;

namespace {

struct FitCase {
    int sw, sh, vw, vh;
    PanelFit fit;
};

}  // namespace

namespace orvo {

bool operator==(const PanelFit& a, const PanelFit& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Left == b.Left && a.Top == b.Top;
}

std::ostream& operator<<(std::ostream& os, const PanelFit& f) {
    return os << f.Width << "x" << f.Height << " at (" << f.Left << ", " << f.Top << ")";
}

}  // namespace orvo

TEST(Geometry, FullScreenFitByTruncatedQuotients) {
    const FitCase cases[] = {
        {1024, 768, 352, 288, {1024, 837, 0, -34}},   // picture higher than the screen
        {1024, 768, 720, 576, {1024, 819, 0, -25}},
        {1024, 768, 640, 480, {1024, 768, 0, 0}},
        {1024, 768, 352, 240, {1024, 698, 0, 35}},
        {1024, 768, 480, 640, {576, 768, 224, 0}},    // fitted to the height
        {1024, 768, 1920, 1080, {1024, 576, 0, 96}},
        {1280, 800, 352, 288, {977, 800, 151, 0}},
        // Zero video sizes give nothing to fit.
        {1024, 768, 0, 480, {0, 0, 0, 0}},
        {1024, 768, 640, 0, {0, 0, 0, 0}},
        {1024, 768, 0, 0, {0, 0, 0, 0}},
        // A zero screen fits a zero picture.
        {0, 0, 640, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitFullScreen(c.sw, c.sh, c.vw, c.vh), c.fit)
            << c.sw << "x" << c.sh << " video " << c.vw << "x" << c.vh;
}

TEST(Geometry, DivisionTruncatesTowardZeroAndProductsDoNotOverflow) {
    EXPECT_EQ(orvo::TruncDiv(-69, 2), -34);
    EXPECT_EQ(orvo::TruncDiv(69, 2), 34);
    EXPECT_EQ(orvo::TruncDiv(-1, 2), 0);
    // Seek on a long medium: 10 million frames at the track's far end.
    EXPECT_EQ(orvo::MulDiv(10'000'000, 282, 282), 10'000'000);
    EXPECT_EQ(orvo::MulDiv(282, 10'000'000, 10'000'000), 282);
    EXPECT_EQ(orvo::MulDiv(INT_MAX, 281, 282), 2139868456);
    EXPECT_EQ(orvo::TruncDiv(1LL << 40, 1), INT_MAX);   // clamped, not wrapped
}

// The two monitors of a laptop and a television beside it.
TEST(Geometry, TheMonitorThatHoldsMostOfAWindow) {
    const std::vector<orvo::Box> monitors = {{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    const struct {
        orvo::Box window;
        int monitor;
    } cases[] = {
        {{0, 0, 640, 480}, 0},
        {{1300, 100, 640, 480}, 1},
        {{1000, 0, 640, 480}, 1},      // 280 columns on the left, 360 on the right
        {{960, 0, 640, 480}, 0},       // 320 and 320: the first of equals
        {{1000, 700, 640, 480}, 1},    // the rows below 800 lie on the right one only
        {{0, 800, 640, 480}, -1},      // under the left one, where no monitor is
        {{3200, 0, 640, 480}, -1},
        {{-640, 0, 640, 480}, -1},     // touching an edge is not lying on it
        {{0, 0, 3200, 1080}, 1},
        {{0, 0, 0, 0}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orvo::MonitorHolding(c.window, monitors), c.monitor)
            << c.window.Left << "," << c.window.Top << " " << c.window.Width << "x" << c.window.Height;
    EXPECT_EQ(orvo::MonitorHolding({0, 0, 640, 480}, {}), -1);
}

TEST(Geometry, AWindowBroughtWholeOntoAMonitor) {
    const orvo::Box primary{1280, 0, 1920, 1080};
    const struct {
        orvo::Box window;
        orvo::Place at;
    } cases[] = {
        {{1400, 100, 640, 480}, {1400, 100}},    // already on it: stays
        {{184, 112, 423, 194}, {1280, 112}},     // from the left: at its left edge
        {{3000, 900, 423, 194}, {2777, 886}},    // from beyond its corner
        {{1500, -300, 640, 480}, {1500, 0}},
        {{0, 0, 2000, 1200}, {1280, 0}},         // larger than the monitor: at its corner
    };
    for (const auto& c : cases) {
        const orvo::Place at = orvo::BroughtOnto(c.window, primary);
        EXPECT_EQ(at.Left, c.at.Left) << c.window.Left << "," << c.window.Top;
        EXPECT_EQ(at.Top, c.at.Top) << c.window.Left << "," << c.window.Top;
    }
}
