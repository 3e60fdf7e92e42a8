/*
 * Checks the arithmetic behind a gradient bar without painting anything. gradientLimit turns a
 * position within a range into a column, and gradientBands cuts the width into one band per colour
 * step and stops once that column is covered. The right edge of the last band and backgroundFrom
 * must agree, since the plain background starts where the bands end.
 */
#include "controls/GradientBands.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kStart = 0xE4E4E4, kEnd = 0x646464;

struct LimitCase {
    const char* name;
    int lower, upper, position, width, want;
};

class GradientLimit : public ::testing::TestWithParam<LimitCase> {};

// Nothing to paint is -1, not 0: that covers a position at the lower bound, one above the upper
// bound and an empty range, while a zero width gives 0. Position 1 of 0 to 3 over 100 columns is
// 100 / 3, truncated to 33.
TEST_P(GradientLimit, Width) {
    const LimitCase& c = GetParam();
    EXPECT_EQ(gradientLimit(c.lower, c.upper, c.position, c.width), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, GradientLimit, ::testing::Values(
    LimitCase{"at_lower_is_empty", 0, 100, 0, 256, -1},
    LimitCase{"above_upper_is_empty", 0, 100, 101, 256, -1},
    LimitCase{"full", 0, 100, 100, 256, 256},
    LimitCase{"half", 0, 100, 50, 256, 128},
    LimitCase{"truncates", 0, 3, 1, 100, 33},
    LimitCase{"upper_zero_uses_span", -10, 0, -5, 100, 50},
    LimitCase{"upper_negative_uses_span", -20, -10, -10, 100, 100},
    LimitCase{"empty_range", 0, 0, 0, 100, -1},
    LimitCase{"zero_width", 0, 100, 50, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each channel falls from 0xE4 to 0x64, which is 128 steps, so 256 columns give bands two columns
// wide.
TEST(GradientBands, DefaultColoursGive128Bands) {
    int backgroundFrom = 0;
    const auto bands = gradientBands(kStart, kEnd, 256, 256, backgroundFrom);
    ASSERT_EQ(bands.size(), 128u);
    EXPECT_EQ(bands.front().color, 0xE4E4E4u);
    EXPECT_EQ(bands.back().color, 0x656565u);  // one step short of the end colour
    EXPECT_EQ(bands.front().left, 0);
    EXPECT_EQ(bands.front().right, 2);
    EXPECT_EQ(bands.back().right, 256);
    EXPECT_EQ(backgroundFrom, 256);
}

TEST(GradientBands, StopsAfterTheBandUnderTheLimit) {
    int backgroundFrom = 0;
    const auto bands = gradientBands(kStart, kEnd, 256, 129, backgroundFrom);
    ASSERT_EQ(bands.size(), 65u);  // the band holding column 129 is shown whole
    EXPECT_EQ(bands.back().right, 130);
    EXPECT_EQ(backgroundFrom, 130);
}

// The band count follows the colours, not the width: 128 steps stay 128 bands even over 64
// columns.
TEST(GradientBands, SpreadOverAnyWidth) {
    int backgroundFrom = 0;
    const auto bands = gradientBands(kStart, kEnd, 64, 64, backgroundFrom);
    ASSERT_EQ(bands.size(), 128u);
    EXPECT_EQ(bands[127].right, 64);
    EXPECT_EQ(bands[1].color, 0xE3E3E3u);
}

TEST(GradientBands, EqualColoursDrawOneBand) {
    int backgroundFrom = 0;
    const auto bands = gradientBands(0x336699, 0x336699, 100, 100, backgroundFrom);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].left, 0);
    EXPECT_EQ(bands[0].right, 100);
    EXPECT_EQ(bands[0].color, 0x336699u);
}

TEST(GradientBands, RisingChannelsAndZeroWidth) {
    int backgroundFrom = 0;
    const auto bands = gradientBands(0x000000, 0x0000FF, 255, 255, backgroundFrom);
    ASSERT_EQ(bands.size(), 255u);
    EXPECT_EQ(bands[254].color, 0x0000FEu);
    EXPECT_TRUE(gradientBands(kStart, kEnd, 0, 0, backgroundFrom).empty());
}

}  // namespace
