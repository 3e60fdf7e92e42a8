// Gallery picture of the Forewarnings dialog.
#include "Gallery.h"

#include "controls/ForeWarnings.h"

namespace {

void renderForeWarnings(gallery::Shooter& s) {
    const QSize size = CForeWarnings().size();
    QWidget& stage = s.stage(size.width(), size.height());
    auto* dlg = new CForeWarnings(&stage);
    dlg->setWindowFlags(Qt::Widget);  // drawn inside the stage instead of as its own window
    dlg->move(0, 0);
    dlg->show();
    s.shot(QStringLiteral("dialog"));
}

const bool kForeWarnings = gallery::registerControl("forewarnings", renderForeWarnings);

}  // namespace
