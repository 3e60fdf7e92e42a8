#include "controls/Arrow.h"
#include "controls/Arrow2.h"
#include "controls/EnhMetaFileCtrl.h"

#include "widgets/SystemColors.h"

#include "ControlsFixture.h"

namespace {

class ArrowPicture : public fmtest::ControlsTest {};

TEST_F(ArrowPicture, ArrowFollowsItsHighlightFlag) {
    QWidget page;
    page.setAutoFillBackground(true);
    page.resize(40, 40);
    auto* down = new CArrow(&page);
    auto* right = new CArrow2(&page);
    down->setGeometry(0, 0, 14, 16);
    right->setGeometry(20, 0, 14, 16);
    EXPECT_EQ(pixelAt(*down, {4, 9}), controls::kBlack);
    EXPECT_EQ(pixelAt(*right, {2, 9}), controls::kBlack);
    EXPECT_NE(pixelAt(*down, {2, 9}), pixelAt(*right, {4, 12}));  // different triangles
    down->m_bHighlight = 1;
    down->update();
    EXPECT_EQ(pixelAt(*down, {4, 9}), controls::kWhite);
    EXPECT_EQ(countPixels(*down, controls::kBlack), 0);
    down->m_bHighlight = 0;
    EXPECT_EQ(pixelAt(*down, {4, 9}), controls::kBlack);
}

TEST_F(ArrowPicture, LoadEmfKnowsOnlyTheProgramsPictures) {
    CEnhMetaFileCtrl pic;
    pic.resize(200, 100);
    const int blankBefore = countPixels(pic, controls::GetSysColor(15));
    EXPECT_FALSE(pic.LoadEmf(130));
    EXPECT_EQ(pic.picture(), 0u);
    for (unsigned id : {261u, 264u, 265u, 266u}) {
        EXPECT_TRUE(pic.LoadEmf(id));
        EXPECT_EQ(pic.picture(), id);
        EXPECT_LT(countPixels(pic, controls::GetSysColor(15)), blankBefore);
    }
    EXPECT_FALSE(pic.LoadEmf(0));
    EXPECT_EQ(pic.picture(), 266u);
}

}  // namespace
