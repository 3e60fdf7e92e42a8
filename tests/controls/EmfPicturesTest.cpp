// The program's drawn pictures: a computer's caption stays within its box at any size.
#include "controls/EmfPictures.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct CaptionCase {
    const char* name;
    unsigned picture;
    int boxLeft, boxRight;  // the caption's box, in the picture's 200 x 100 units
};

class PictureCaptions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(PictureCaptions, StayInTheirBox) {
    const CaptionCase& c = GetParam();
    // Drawn at its own size, doubled, and stretched as the pages' controls stretch it.
    for (const QSize size : {QSize(200, 100), QSize(400, 200), QSize(180, 170), QSize(300, 290), QSize(225, 184), QSize(260, 230)}) {
        const qreal sx = size.width() / 200.0, sy = size.height() / 100.0;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        drawEmfPicture(c.picture, p, QRectF(image.rect()));
        p.end();
        // The caption band, under the computers' stands: dark pixels only inside the box.
        int inside = 0, outside = 0;
        for (int y = static_cast<int>(65 * sy); y < static_cast<int>(80 * sy); ++y) {
            for (int x = std::max(0, static_cast<int>((c.boxLeft - 14) * sx));
                 x < std::min(size.width(), static_cast<int>((c.boxRight + 14) * sx)); ++x) {
                if (qGray(image.pixel(x, y)) >= 90) continue;
                (x >= c.boxLeft * sx && x <= c.boxRight * sx ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 10) << size.width() << "x" << size.height();
        EXPECT_EQ(outside, 0) << size.width() << "x" << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Computers, PictureCaptions,
                         ::testing::Values(CaptionCase{"sender_pc", 264, 11, 67}, CaptionCase{"receiver_pc", 264, 133, 189},
                                           CaptionCase{"one_pc", 266, 72, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
