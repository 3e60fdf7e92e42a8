// Gallery pictures of the law-name list.
#include "Gallery.h"

#include "controls/gxListCtrl.h"

#include <QApplication>

namespace {

// Each call starts a new stage, so a selection or an open editor from one picture cannot show up
// in the next.
gxListCtrl& list(gallery::Shooter& s) {
    QWidget& stage = s.stage(180, 130);
    auto* l = new gxListCtrl(&stage);
    l->addItems({"Default", "Uniform 64-1500", "Exponential", "Exponential (1)", "Voice"});
    l->setGeometry(10, 10, 160, 110);
    l->show();
    return *l;
}

void renderLawList(gallery::Shooter& s) {
    list(s);
    s.shot(QStringLiteral("normal"));
    gxListCtrl& selected = list(s);
    s.focus(selected);
    // Index 2 is the entry Exponential; the editing picture below uses index 4, Voice, the last
    // one.
    selected.setCurrentItem(selected.topLevelItem(2));
    s.shot(QStringLiteral("selected"));
    gxListCtrl& editing = list(s);
    s.focus(editing);
    editing.setCurrentItem(editing.topLevelItem(4));
    // Opens the in-place editor on column 0; the events processed next let it appear before the
    // shot.
    editing.editItem(editing.topLevelItem(4), 0);
    QApplication::processEvents();
    s.shot(QStringLiteral("editing"));
}

const bool kLawList = gallery::registerControl("lawlist", renderLawList);

}  // namespace
