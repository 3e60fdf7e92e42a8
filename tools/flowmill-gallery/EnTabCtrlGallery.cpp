// Gallery pictures of the owner-drawn tabs.
#include "Gallery.h"

#include "controls/EnTabCtrl.h"

namespace {

// Every call makes a new stage, which deletes the previous one with its tabs, so the returned
// reference is good only until the next call.
CEnTabCtrl& tabs(gallery::Shooter& s, int drawType) {
    QWidget& stage = s.stage(420, 40);
    auto* t = new CEnTabCtrl(&stage);
    for (const char* name : {"Law", "Parameters", "Graph", "Table", "Notes", "Help"})
        t->addTab(QString::fromLatin1(name));
    t->SetBkgndColor(0x00A08000);
    t->EnableDraw(drawType);
    t->setGeometry(8, 8, 404, 28);
    t->show();
    return *t;
}

void renderEnTabCtrl(gallery::Shooter& s) {
    // A static setting, not one of a single control: it holds for the four pictures that follow,
    // until it is switched off for the last.
    CEnTabCtrl::EnableCustomLook(true, 0x17);
    tabs(s, 0);
    s.shot(QStringLiteral("system"));
    tabs(s, 2);
    s.shot(QStringLiteral("coloured"));
    CEnTabCtrl& later = tabs(s, 2);
    later.setCurrentIndex(4);
    s.shot(QStringLiteral("selected-later"));
    CEnTabCtrl& locked = tabs(s, 2);
    locked.setCurrentIndex(0);
    // Locks the tabs Law and Parameters while Law, index 0, is the current one. The array is
    // written directly, so update() asks for the repaint.
    locked.m_bTabEnabled[0] = 0;
    locked.m_bTabEnabled[1] = 0;
    locked.update();
    s.shot(QStringLiteral("locked"));
    CEnTabCtrl::EnableCustomLook(false, 0);
    tabs(s, 2).setCurrentIndex(2);
    s.shot(QStringLiteral("plain-edges"));
}

const bool kEnTabCtrl = gallery::registerControl("entabctrl", renderEnTabCtrl);

}  // namespace
