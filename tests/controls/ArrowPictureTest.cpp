/*
 * Checks the arrow and picture controls by the pixels they draw. One test compares single pixels
 * of two arrow widgets with black and white while the highlight flag changes. Another loads
 * pictures by number and compares how much plain background is left. The last needs no widget: it
 * paints picture 265 straight into an image and scans the caption's rows.
 */
#include "controls/Arrow.h"
#include "controls/Arrow2.h"
#include "controls/EmfPictures.h"
#include "controls/EnhMetaFileCtrl.h"

#include "widgets/SystemColors.h"

#include "ControlsFixture.h"

#include <QPainter>
#include <algorithm>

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
    // No update() is needed here: pixelAt grabs the widget, which paints it afresh, so the flag's
    // new value shows at once.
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
    // A refused number leaves the picture loaded last, 266 from the end of the loop, in place.
    EXPECT_FALSE(pic.LoadEmf(0));
    EXPECT_EQ(pic.picture(), 266u);
}

TEST_F(ArrowPicture, ReceiverCaptionStaysInsideItsHighlight) {
    QImage img(220, 110, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    drawEmfPicture(265, p, QRectF(0, 0, 220, 110));
    p.end();
    // The orange box spans the caption's rows; no dark caption pixel lies beside it.
    const QColor orange(0xFF, 0xB0, 0x00);
    // Without an orange pixel, left stays at 220 and right at -1, so the assertion below stops the
    // test before the second scan.
    int left = img.width(), right = -1, outside = 0, inside = 0;
    for (int y = 70; y < 90; ++y)
        for (int x = 110; x < img.width(); ++x)
            if (img.pixelColor(x, y) == orange) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    for (int y = 70; y < 90; ++y)
        for (int x = 110; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++(x > left && x < right ? inside : outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

}  // namespace
