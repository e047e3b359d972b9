/*
 * Checks the arithmetic behind the speed and volume steps and the numbers shown to the viewer.
 * Each test runs a table through pure functions, with values off the scale and not-a-number among
 * them, so the limits are pinned down as well.
 */
#include "common/PlayerSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// A speed between two rungs goes to the next one in the given direction. One beyond the ladder
// counts as its nearest end, so 7.0 falls to 1.5, and not-a-number counts as 1.0.
TEST(PlayerSteps, SpeedsClimbAndFallTheLadderFromWhereverTheyStand) {
    struct Case {
        double from;
        int direction;
        double to;
    } const cases[] = {
        {1.0, 1, 1.25},  {1.25, 1, 1.5},  {1.5, 1, 2.0},   {2.0, 1, 2.0},   {1.0, -1, 0.75},
        {0.75, -1, 0.5}, {0.5, -1, 0.5},  {0.6, 1, 0.75},  {0.6, -1, 0.5},  {1.1, 1, 1.25},
        {1.1, -1, 1.0},  {7.0, -1, 1.5},  {0.1, 1, 0.75},  {std::nan(""), 1, 1.25},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(orvo::NextSpeed(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

// Steps are added to the value as it stands, so 0.53 gives 0.58, not 0.55.
TEST(PlayerSteps, VolumeMovesInStepsOfFivePercentWithinZeroAndOne) {
    struct Case {
        double from;
        int steps;
        double to;
    } const cases[] = {
        {1.0, -1, 0.95}, {1.0, 1, 1.0},  {0.03, -1, 0.0}, {0.0, -1, 0.0}, {0.53, 1, 0.58},
        {0.5, 3, 0.65},  {0.5, -20, 0.0}, {std::nan(""), 1, 0.05},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(orvo::StepVolume(c.from, c.steps), c.to) << c.from << " " << c.steps;
    // 0.29, 0.57 and 0.58 times 100 fall just under the whole number: cut,
    // rather than rounded, they read a percent too low.
    const std::pair<double, int> percents[] = {{0.55, 55}, {0.9449, 94}, {0.29, 29}, {0.57, 57},
                                               {0.58, 58}, {2.0, 100},   {-0.5, 0}};
    for (const auto& [fraction, percent] : percents) EXPECT_EQ(orvo::Percent(fraction), percent) << fraction;
}

TEST(PlayerSteps, NumbersReadAsOnThePicture) {
    const std::pair<double, const char*> decimals[] = {
        {1.5, "1,5"}, {0.75, "0,75"}, {2.0, "2"}, {1.0, "1"}, {0.5, "0,5"}, {1.25, "1,25"}, {-0.001, "0"}};
    for (const auto& [value, text] : decimals) EXPECT_EQ(orvo::RussianDecimal(value), text) << value;
    const std::pair<double, const char*> clocks[] = {
        {0, "0:00"}, {5.9, "0:05"}, {65, "1:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"},
        {-3, "0:00"}, {std::nan(""), "0:00"}};
    for (const auto& [seconds, text] : clocks) EXPECT_EQ(orvo::ClockText(seconds), text) << seconds;
    // Position and length are divided by the rate: 125 / 25 is 5 seconds and 500 / 25 is 20.
    // Below, 90.5 seconds are cut to 1:30.
    EXPECT_EQ(orvo::PositionText(125, 500, 25), "0:05 / 0:20");
    EXPECT_EQ(orvo::PositionText(90500, 180000, 1000), "1:30 / 3:00");
}

}  // namespace
