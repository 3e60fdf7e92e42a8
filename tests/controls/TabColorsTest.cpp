/*
 * Checks the colour arithmetic for tabs and the face and text colours that enTabFace picks from a
 * tab's index, state and own colour. Colours are written 0xBBGGRR, so red is the low byte. Each
 * table row goes through one parameterised test, with 0xF0F0F0 passed as the face for a tab
 * without a colour.
 */
#include "controls/TabColors.h"

#include <gtest/gtest.h>

namespace {

TEST(TabColors, LighterAndDarker) {
    // Channels are scaled separately, cut to whole numbers and capped: 0xB0 is 176, times 1.3 is
    // 228.8, giving 228 (0xE4), while 0xFF stays at 255.
    EXPECT_EQ(Lighter(0x00B0FF, 1.3f), 0x00E4FFu);  // RGB(255, 228, 0)
    EXPECT_EQ(Lighter(0xA08000, 1.5f), 0xF0C000u);
    EXPECT_EQ(Lighter(0x808080, 0.5f), 0x808080u);  // below 1 counts as 1
    EXPECT_EQ(Darker(0x808080, 0.75f), 0x606060u);
    EXPECT_EQ(Darker(0x808080, 2.0f), 0x808080u);
    // A negative factor counts as 0 and gives black.
    EXPECT_EQ(Darker(0x808080, -1.0f), 0x000000u);
}

struct FaceCase {
    const char* name;
    int index;
    bool enabled, selected;
    std::uint32_t back;
    std::uint32_t face, text;
};

class EnTabFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(EnTabFace, Colours) {
    const FaceCase& c = GetParam();
    const TabFace f = enTabFace(c.index, c.enabled, c.selected, c.back, 0xF0F0F0);
    EXPECT_EQ(f.face, c.face);
    EXPECT_EQ(f.text, c.text);
}

// Disabled wins over selection and own colour. Indices 1 and 3 ignore the given 0xA08000 and stay
// orange.
INSTANTIATE_TEST_SUITE_P(Cases, EnTabFace, ::testing::Values(
    FaceCase{"disabled_first", 0, false, true, 0xA08000, 0xE0E0E0, 0x000000},
    FaceCase{"disabled_later", 6, false, false, kNoTabColor, 0xE0E0E0, 0x000000},
    FaceCase{"orange_unselected", 1, true, false, 0xA08000, 0x00B0FF, 0xFFFFFF},
    FaceCase{"orange_selected", 3, true, true, 0xA08000, 0x00E4FF, 0x000000},
    FaceCase{"coloured_unselected", 4, true, false, 0xA08000, 0xA08000, 0xFFFFFF},
    FaceCase{"coloured_selected", 5, true, true, 0xA08000, 0xF0C000, 0xFFFFFF},
    FaceCase{"no_colour_selected", 4, true, true, kNoTabColor, 0xF0F0F0, 0xFFFFFF},
    FaceCase{"no_colour_unselected", 7, true, false, kNoTabColor, 0xF0F0F0, 0xFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
