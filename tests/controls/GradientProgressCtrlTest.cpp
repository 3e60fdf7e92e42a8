/*
 * Paints the progress bar offscreen and reads back three pixels of one row, so range, position,
 * colours and painting are checked together. In a bar 256 columns wide these are the first column,
 * the middle and the last one, and whatever the position leaves unfilled must show the button
 * face.
 */
#include "controls/GradientProgressCtrl.h"
#include "widgets/SystemColors.h"

#include "ControlsFixture.h"

namespace {

struct BarCase {
    const char* name;
    int lower, upper, position;
    std::uint32_t start, end;
    std::uint32_t atLeft, atMiddle, atRight;
};

class GradientBar : public fmtest::ControlsTest, public ::testing::WithParamInterface<BarCase> {};

constexpr std::uint32_t kFace = 0xF0F0F0;  // the button face of the shared scheme

TEST_P(GradientBar, Pixels) {
    const BarCase& c = GetParam();
    // The expected values are written for this face colour, so another scheme stops the test
    // before any pixel is compared.
    ASSERT_EQ(controls::GetSysColor(controls::kColorBtnFace), kFace);
    CGradientProgressCtrl bar;
    bar.resize(256, 12);
    bar.m_crStart = c.start;
    bar.m_crEnd = c.end;
    bar.SetRange(c.lower, c.upper);
    bar.SetPos(c.position);
    EXPECT_EQ(pixelAt(bar, {0, 5}), c.atLeft);
    EXPECT_EQ(pixelAt(bar, {128, 5}), c.atMiddle);
    EXPECT_EQ(pixelAt(bar, {255, 5}), c.atRight);
}

// In upper_zero, position -5 of -10 to 0 gives column 128, and the band holding that column is
// still painted, hence 0x80 in the middle.
INSTANTIATE_TEST_SUITE_P(Cases, GradientBar, ::testing::Values(
    BarCase{"empty_at_lower", 0, 100, 0, 0xE4E4E4, 0x646464, kFace, kFace, kFace},
    BarCase{"empty_above_upper", 0, 100, 101, 0xE4E4E4, 0x646464, kFace, kFace, kFace},
    BarCase{"full", 0, 100, 100, 0xE4E4E4, 0x646464, 0xE4E4E4, 0xA4A4A4, 0x656565},
    BarCase{"quarter_same_colours_anywhere", 0, 100, 25, 0xE4E4E4, 0x646464, 0xE4E4E4, kFace,
            kFace},
    BarCase{"equal_colours", 0, 100, 100, 0x336699, 0x336699, 0x336699, 0x336699, 0x336699},
    BarCase{"upper_zero", -10, 0, -5, 0x000000, 0x0000FF, 0x000000, 0x000080, kFace},
    BarCase{"upper_negative_full", -20, -10, -10, 0x000000, 0x0000FF, 0x000000, 0x000080,
            0x0000FE}),
    [](const auto& info) { return std::string(info.param.name); });

class GradientBarWidth : public fmtest::ControlsTest {};

// The second resize comes after the position is set, so bands kept from the 256-column layout
// would show wrong colours here.
TEST_F(GradientBarWidth, SpreadsOverTheNewWidth) {
    CGradientProgressCtrl bar;
    bar.resize(256, 10);
    bar.SetRange(0, 100);
    bar.SetPos(100);
    bar.resize(128, 10);
    EXPECT_EQ(pixelAt(bar, {127, 5}), 0x656565u);
    EXPECT_EQ(pixelAt(bar, {64, 5}), 0xA4A4A4u);
}

}  // namespace
