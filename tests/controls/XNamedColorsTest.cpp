/*
 * Checks how a colour text becomes a number: by name in any letter case, as decimal parts, as
 * #RRGGBB or as a system colour. value() returns the stored number and GetRGB() the colour to draw
 * with, which differ for system colours.
 */
#include "controls/XNamedColors.h"

#include "widgets/SystemColors.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase {
    const char* name;
    const char* text;
    std::uint32_t want;
};

class NamedColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(NamedColors, Value) {
    EXPECT_EQ(CXNamedColors(QString::fromUtf8(GetParam().text)).value(), GetParam().want);
}

// Results are 0xBBGGRR and unrecognised text gives 0. For " 300,-1,+5", red is 300 - 256 = 44
// (0x2C), green wraps to 255 and blue is 5, giving 0x05FF2C. System names give 0x80000000 plus an
// index, so "window" has index 5.
INSTANTIATE_TEST_SUITE_P(Cases, NamedColors, ::testing::Values(
    ColorCase{"navy", "Navy", 0x800000},
    ColorCase{"any_case", "oRaNgErEd", 0x0045FF},
    ColorCase{"blanched_almond_kept", "BlanchedAlmond", 0xCDFFFF},
    ColorCase{"gray_kept", "Gray", 0x7F7F7F},
    ColorCase{"yellow_green_kept", "YellowGreen", 0x32CD8B},
    ColorCase{"light_grey", "LightGrey", 0xD3D3D3},
    ColorCase{"light_gray_absent", "LightGray", 0},
    ColorCase{"grey_absent", "grey", 0},
    ColorCase{"three_numbers", "10,20,30", 0x1E140A},
    ColorCase{"two_numbers_blue_zero", "10, 20", 0x00140A},
    ColorCase{"numbers_modulo_256", " 300,-1,+5", 0x05FF2C},
    ColorCase{"hash_rrggbb", "#FF8000", 0x0080FF},
    ColorCase{"hash_lower_case", "#0a0b0c", 0x0C0B0A},
    ColorCase{"hash_short", "#FF80", 0},
    ColorCase{"hash_not_first", "a#FF800", 0},
    ColorCase{"hash_not_hex", "#GG0010", 0x100000},
    ColorCase{"unknown_name", "NoSuchColour", 0},
    ColorCase{"empty", "", 0},
    ColorCase{"system_colour", "window", 0x80000005},
    ColorCase{"system_alias", "BTNHILIGHT", 0x80000014}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamedColorsSystem, GivesTheSystemColour) {
    // GetRGB() looks up the index held in the low part of value(): 5 here, 15 for btnface.
    EXPECT_EQ(CXNamedColors(QStringLiteral("WINDOW")).GetRGB(), controls::GetSysColor(5));
    EXPECT_EQ(CXNamedColors(QStringLiteral("btnface")).GetRGB(), controls::GetSysColor(15));
    EXPECT_EQ(CXNamedColors(QStringLiteral("Navy")).GetRGB(), 0x800000u);
}

}  // namespace
