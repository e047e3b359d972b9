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
