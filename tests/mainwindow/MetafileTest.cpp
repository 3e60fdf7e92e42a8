// The mode bracket: its polyline and its colour by the sender's mode, drawn offscreen.
#include "mainwindow/CMetafile.h"

#include "core/Context.h"
#include "widgets/SystemColors.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(ModeBracket, PolylineJoinsTheCornersThroughTheMiddle) {
    const std::array<QPoint, 7> p = bracePoints(31, 301);
    const std::array<QPoint, 7> want = {QPoint(0, 0),   QPoint(15, 10),  QPoint(15, 140), QPoint(31, 150),
                                        QPoint(15, 160), QPoint(15, 291), QPoint(0, 301)};
    EXPECT_EQ(p, want);
}

struct ModeCase {
    const char* name;
    std::uint8_t unitaryMode;
    controls::ColorRef colour;
};

class ModeBracketColour : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeBracketColour, DrawsTheBraceInTheModesColour) {
    const ModeCase& c = GetParam();
    g_Context = MakeDefaultContext();
    g_Context.unitaryMode = c.unitaryMode;
    QWidget page;
    page.resize(200, 400);
    CMetafile* bracket = attachModeBracket(page, 1493, 5, 32, 40, 192);
    ASSERT_GT(bracket->height(), 40);
    bracket->show();
    const QImage image = bracket->grab().toImage();
    const QColor pixel = image.pixelColor(bracket->width() / 2, bracket->height() / 4);
    EXPECT_EQ(controls::rgb(pixel.red(), pixel.green(), pixel.blue()), c.colour);
    EXPECT_TRUE(bracket->testAttribute(Qt::WA_TransparentForMouseEvents));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeBracketColour,
                         ::testing::Values(ModeCase{"automatic", 0, controls::kBlack},
                                           ModeCase{"unitary", 1, controls::GetSysColor(controls::kColorGrayText)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
