// Gallery pictures of the gradient progress bar.
#include "Gallery.h"

#include "controls/GradientProgressCtrl.h"

namespace {

// The range is set before the position, so that 0, 37 and 100 are already percentages of the bar
// when they arrive. The returned bar lasts until the next call replaces its stage.
CGradientProgressCtrl& bar(gallery::Shooter& s, int position) {
    QWidget& stage = s.stage(280, 34);
    auto* b = new CGradientProgressCtrl(&stage);
    b->setGeometry(10, 10, 260, 14);
    b->SetRange(0, 100);
    b->SetPos(position);
    b->show();
    return *b;
}

void renderGradientProgress(gallery::Shooter& s) {
    bar(s, 0);
    s.shot(QStringLiteral("empty"));
    bar(s, 37);
    s.shot(QStringLiteral("partial"));
    bar(s, 100);
    s.shot(QStringLiteral("full"));
    CGradientProgressCtrl& same = bar(s, 60);
    // Start and end get the same grey, the case of a gradient with no difference to spread over
    // its length.
    same.m_crStart = same.m_crEnd = 0x808080;
    same.update();
    s.shot(QStringLiteral("equal-colours"));
}

const bool kGradientProgress = gallery::registerControl("gradientprogress", renderGradientProgress);

}  // namespace
