// Gallery picture of the Forewarnings dialog, under a title bar drawn in the system's
// caption colours so that its caption can be checked (offscreen windows have no frame).
#include "Gallery.h"

#include "controls/ForeWarnings.h"
#include "widgets/ColorRef.h"
#include "widgets/DesignFonts.h"
#include "widgets/SystemColors.h"

#include <QLabel>

namespace {

constexpr int kTitleHeight = 22;

void renderForeWarnings(gallery::Shooter& s) {
    const QSize size = CForeWarnings().size();
    QWidget& stage = s.stage(size.width(), size.height() + kTitleHeight);
    auto* title = new QLabel(&stage);
    title->setGeometry(0, 0, size.width(), kTitleHeight);
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, controls::fromColorRef(controls::GetSysColor(controls::kColorActiveCaption)));
    pal.setColor(QPalette::WindowText, controls::fromColorRef(controls::GetSysColor(controls::kColorCaptionText)));
    title->setPalette(pal);
    title->setFont(controls::designFont(QStringLiteral("MS Sans Serif"), 8, true));
    title->setIndent(6);
    auto* dlg = new CForeWarnings(&stage);
    title->setText(dlg->windowTitle());
    title->show();
    dlg->setWindowFlags(Qt::Widget);  // drawn inside the stage instead of as its own window
    dlg->move(0, kTitleHeight);
    dlg->show();
    s.shot(QStringLiteral("dialog"));
}

const bool kForeWarnings = gallery::registerControl("forewarnings", renderForeWarnings);

}  // namespace
