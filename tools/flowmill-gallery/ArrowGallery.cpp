// Gallery pictures of the arrows and of the program's pictures.
#include "Gallery.h"

#include "controls/Arrow.h"
#include "controls/Arrow2.h"
#include "widgets/ColorRef.h"
#include "controls/EnhMetaFileCtrl.h"

namespace {

void renderArrows(gallery::Shooter& s) {
    // Each pass uses a new stage holding both arrows, so the two pictures differ only in the
    // highlight flag.
    for (const std::uint8_t highlight : {std::uint8_t{0}, std::uint8_t{1}}) {
        QWidget& stage = s.stage(60, 30);
        // The page headings the arrows sit beside are darker than the face.
        QPalette pal = stage.palette();
        // Only the window role of the copied palette changes; the other roles stay as the stage
        // had them. The three colour bytes are equal, so their order does not matter here.
        pal.setColor(QPalette::Window, controls::fromColorRef(0x808080));
        stage.setPalette(pal);
        auto* down = new CArrow(&stage);
        down->setGeometry(10, 5, 14, 16);
        down->m_bHighlight = highlight;
        down->show();
        auto* right = new CArrow2(&stage);
        right->setGeometry(34, 5, 14, 16);
        right->m_bHighlight = highlight;
        right->show();
        s.shot(highlight ? QStringLiteral("highlighted") : QStringLiteral("normal"));
    }
}

void renderPictures(gallery::Shooter& s) {
    // The id is also the name of the state, so the first picture is called "261". The control
    // leaves a margin of 10 pixels on each side of the 220 by 120 stage.
    for (const unsigned id : {261u, 264u, 265u, 266u}) {
        QWidget& stage = s.stage(220, 120);
        auto* pic = new CEnhMetaFileCtrl(&stage);
        pic->setGeometry(10, 10, 200, 100);
        pic->LoadEmf(id);
        pic->show();
        s.shot(QString::number(id));
    }
}

const bool kArrows = gallery::registerControl("arrow", renderArrows);
const bool kPictures = gallery::registerControl("enhmetafile", renderPictures);

}  // namespace
