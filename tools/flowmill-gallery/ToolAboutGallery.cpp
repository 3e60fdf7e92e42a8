// Gallery picture of the automation tool's About box.
#include "Gallery.h"

#include "reruzoziz/AboutDlg.h"

namespace {

void renderToolAbout(gallery::Shooter& s) {
    QWidget& stage = s.stage(520, 220);
    auto* about = new reruzoziz::CAboutDlg(&stage);
    about->setWindowFlags(Qt::Widget);
    about->setGeometry(0, 0, 520, 220);
    about->show();
    s.shot(QStringLiteral("normal"));
}

const bool kRegistered = gallery::registerControl("tool-aboutdlg", renderToolAbout);

}  // namespace
