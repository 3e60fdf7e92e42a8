// The mode bracket: its polyline and its colour by the sender's mode, drawn offscreen.
#include "mainwindow/CMetafile.h"

#include "core/Context.h"
#include "pages/CSenderParameters.h"
#include "widgets/ControlId.h"
#include "widgets/SystemColors.h"

#include <QGroupBox>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// With width 31 and height 301 the stroke stands at 31 / 2 = 15 and the point at 301 / 2 = 150,
// both rounded down. The corners lie 10 rows from the ends and from the point: 10, 140, 160 and
// 291.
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
    // The mode is set before the bracket is attached and drawn, so the grab below already shows
    // this case's colour.
    g_Context.unitaryMode = c.unitaryMode;
    QWidget page;
    page.resize(200, 400);
    CMetafile* bracket = attachModeBracket(page, 1493, 5, 32, 40, 192);
    // The probe at a quarter of the height must hit the straight upper stroke. By the corners of
    // bracePoints that stroke runs from row 10 to height / 2 - 10, which contains height / 4 only
    // from a height of 40 on.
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

// The sender parameters page's bracket stands in its own column, between the On/Off boxes and
// "[P]", over the rows, and follows the mode radios.
TEST(ModeBracket, SenderParametersPageHasItsBracketBesideTheOnOffColumn) {
    g_Context = MakeDefaultContext();
    CSenderParameters page;
    page.UpdateFromConfig();
    CMetafile* bracket = attachSenderParametersBracket(page);
    page.show();
    ASSERT_TRUE(bracket->isVisible());
    EXPECT_TRUE(page.rect().contains(bracket->geometry()));
    auto* onOff = controls::findCtrl<QWidget>(&page, 1372);
    auto* parameters = controls::findCtrl<QWidget>(&page, 1388);
    ASSERT_NE(onOff, nullptr);
    ASSERT_NE(parameters, nullptr);
    EXPECT_LT(onOff->geometry().right(), bracket->geometry().left());
    EXPECT_LT(bracket->geometry().right(), parameters->geometry().left());
    EXPECT_LE(onOff->geometry().top(), bracket->geometry().top() + 10);
    // Ids 1372 to 1387 are the sixteen rows of the column, so 1372 + 15 is its lowest box. The
    // bracket may overshoot the column by up to 10 pixels at either end.
    EXPECT_GE(controls::findCtrl<QWidget>(&page, 1372 + 15)->geometry().bottom(), bracket->geometry().bottom() - 10);
    // "[P]" faces the brace's point.
    EXPECT_NEAR(parameters->geometry().center().y(), bracket->geometry().center().y(), 6);
    // Only direct children are compared, since their geometry shares the page's coordinates with
    // the bracket. Group boxes are skipped because a frame may rightly enclose it.
    for (QWidget* other : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == bracket || !other->isVisible() || qobject_cast<QGroupBox*>(other) != nullptr) continue;
        EXPECT_FALSE(other->geometry().intersects(bracket->geometry())) << controls::ctrlId(other);
    }
    // Each call grabs the widget afresh, so a mode change shows without waiting for a paint event.
    const auto colourNow = [&] {
        const QImage image = bracket->grab().toImage();
        const QColor pixel = image.pixelColor(bracket->width() / 2, bracket->height() / 4);
        return controls::rgb(pixel.red(), pixel.green(), pixel.blue());
    };
    page.OnAutomaticMode();
    EXPECT_EQ(colourNow(), controls::kBlack);
    page.OnUnitaryMode();
    EXPECT_EQ(colourNow(), controls::GetSysColor(controls::kColorGrayText));
}

}  // namespace
